#pragma once

#include "core/callkit/media/media_device.h"
#include "core/callkit/room/local_media.h"
#include "screens/meeting/devices/call_device.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace zel {

class HardwareService;
class Room;

// The capture settings of the pre-join preview's camera track.
struct PreviewCameraOptions
{
    RoomOptions::VideoCapture capture; // front camera, 1280 x 720 at 30 fps, 1.7 Mbit/s
    bool stopWhileMuted = true;
    // The camera chosen on the preview; none lets the system choose.
    std::optional<QString> deviceId;
};

// Lists the local devices and applies a choice: to the running call's room
// (surface call) or to the devices the pre-join preview captures with
// (surface preview).
class LiveKitCallDeviceSource : public QObject
{
    Q_OBJECT
public:
    using RoomGetter = std::function<Room *()>;
    using CameraTrackGetter = std::function<std::shared_ptr<LocalVideoTrack>()>;

    // room: the call's current room (surface call). previewCameraTrack: the
    // preview's camera track, or none (surface preview). hardware: the
    // process-wide service when null.
    LiveKitCallDeviceSource(CallDeviceSurface surface, RoomGetter room,
                            CameraTrackGetter previewCameraTrack = {},
                            HardwareService *hardware = nullptr, QObject *parent = nullptr);
    ~LiveKitCallDeviceSource() override;

    CallDeviceSurface surface() const { return m_surface; }

    // The devices of a kind in the system's order, unnamed ones numbered.
    virtual QCoro::Task<QList<CallDevice>> devices(CallDeviceKind kind);
    // Fails with CallDeviceStateError when the device was never listed or
    // did not take.
    virtual QCoro::Task<> select(CallDevice device);
    // The identifier in use, or none.
    virtual std::optional<QString> selectedId(CallDeviceKind kind) const;
    // The device in use went and none of its kind is left: the call stops
    // naming it, so what is turned on next opens the default one. The
    // preview and the output keep theirs.
    virtual QCoro::Task<> forget(CallDeviceKind kind);
    // The "platform" word of error reports.
    QString platform() const;
    PreviewCameraOptions previewCameraOptions() const;

    // The media stack's type word of a kind ("audioinput", ...).
    static QString mediaKind(CallDeviceKind kind);

Q_SIGNALS:
    // The device list changed.
    void changes();

private:
    QCoro::Task<> applyToPreview(MediaDevice device, CallDeviceKind kind);

    CallDeviceSurface m_surface;
    RoomGetter m_room;
    CameraTrackGetter m_previewCameraTrack;
    HardwareService &m_hardware;
    // "<kind>:<identifier>" -> the media device as listed.
    QHash<QString, MediaDevice> m_enumerated;
    std::optional<QString> m_previewCameraId;
};

} // namespace zel
