#pragma once

#include "core/callkit/media/media_device.h"
#include "core/callkit/room/local_media.h"

#include <QCoro/QCoroTask>

namespace zel {

// The local devices of the media stack plug-in, reached through its channel:
// the device list, and microphone, camera and desktop captures that a room
// publishes.
// A capture the plug-in cannot open fails with RoomError (kind other) whose
// code is the plug-in's ("noDevice", "noSource", "captureFailed") and whose message is
// its readable reason.
class MediaStackChannel : public LocalMediaSource
{
public:
    static constexpr const char *kChannel = "zelvaro/media_stack";
    static constexpr const char *kDeviceEvents = "zelvaro/media_stack/devices";

    // The devices of every kind, each kind's system default first.
    static QCoro::Task<QList<MediaDevice>> listDevices();

    QCoro::Task<std::shared_ptr<LocalAudioTrack>>
    openMicrophone(QString deviceId, RoomOptions::AudioCapture options) override;
    QCoro::Task<std::shared_ptr<LocalVideoTrack>>
    openCamera(QString deviceId, RoomOptions::VideoCapture options) override;
    QCoro::Task<std::shared_ptr<LocalVideoTrack>>
    openScreen(QString sourceId, RoomOptions::VideoCapture options) override;
};

} // namespace zel
