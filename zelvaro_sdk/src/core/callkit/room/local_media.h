#pragma once

#include "core/callkit/room/room_types.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace zel {

// What a microphone capture has read so far.
struct AudioCaptureStats
{
    qint64 bytes = 0;
    double level = 0; // the last period's peak, 0..1
    bool active = false;
};

// A capture of one microphone, running until stopped.
class LocalAudioTrack
{
public:
    virtual ~LocalAudioTrack() = default;
    virtual QString deviceId() const = 0;
    virtual RoomOptions::AudioCapture options() const = 0;
    // Fails when the capture has gone (the device was unplugged).
    virtual QCoro::Task<AudioCaptureStats> stats() = 0;
    // Idempotent; the capture releases the device.
    virtual QCoro::Task<> stop() = 0;
};

// A capture of one camera or desktop source, its frames published as a
// texture of the engine.
class LocalVideoTrack
{
public:
    virtual ~LocalVideoTrack() = default;
    virtual QString deviceId() const = 0;
    virtual RoomOptions::VideoCapture options() const = 0;
    // The engine texture the frames go to; 0 once stopped.
    virtual qint64 textureId() const = 0;
    // Moves the capture to another camera; the texture stays.
    virtual QCoro::Task<> switchCamera(QString deviceId) = 0;
    virtual QCoro::Task<> stop() = 0;
};

// Where a room gets its local media. An empty device identifier asks for the
// system's default device. Opening fails with RoomError (kind other, code
// "noDevice" or "captureFailed") when there is nothing to capture.
class LocalMediaSource
{
public:
    virtual ~LocalMediaSource() = default;
    virtual QCoro::Task<std::shared_ptr<LocalAudioTrack>>
    openMicrophone(QString deviceId, RoomOptions::AudioCapture options) = 0;
    virtual QCoro::Task<std::shared_ptr<LocalVideoTrack>>
    openCamera(QString deviceId, RoomOptions::VideoCapture options) = 0;
    // A desktop source of the capture listing ("screen:<n>", "window:<id>");
    // its track's device identifier is the source's. Fails with code
    // "noSource" when the source is gone; the track cannot switch cameras.
    virtual QCoro::Task<std::shared_ptr<LocalVideoTrack>>
    openScreen(QString sourceId, RoomOptions::VideoCapture options) = 0;
};

} // namespace zel
