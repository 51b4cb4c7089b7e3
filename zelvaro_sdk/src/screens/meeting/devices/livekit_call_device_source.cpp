/*
 * Turns the hardware service's device list into picker entries and applies a picked one by one of
 * two routes fixed at construction: the running call's room, or the hardware service's selection
 * plus the preview's camera track. Listing fills a cache of media devices that select() reads, so
 * a device must have been listed before it can be chosen. After applying, the choice is read back
 * along the same route and a mismatch becomes an error. Coroutines that touch members after a
 * suspension check a QPointer first, since the object may have been destroyed meanwhile.
 */
#include "screens/meeting/devices/livekit_call_device_source.h"

#include "app_localizations.h"
#include "core/callkit/media/hardware_service.h"
#include "core/callkit/room/room.h"
#include "utils/platform.h"
#include "zel_l10n.h"

#include <QPointer>

namespace zel {

namespace {
// Prefixing the kind keeps a microphone and an output that share an identifier, such as "default",
// as two separate cache entries.
QString keyOf(CallDeviceKind kind, const QString &id)
{
    return callDeviceKindName(kind) + u':' + id;
}

QString unnamedLabel(CallDeviceKind kind, int position)
{
    const AppLocalizations &t = ZelL10n::current();
    switch (kind) {
    case CallDeviceKind::mic:
        return t.devicesUnnamedMicrophone(position);
    case CallDeviceKind::camera:
        return t.devicesUnnamedCamera(position);
    case CallDeviceKind::output:
        return t.devicesUnnamedSpeaker(position);
    }
    return {};
}

// An empty identifier counts as no choice, so callers meet a single form of "none".
std::optional<QString> idOf(const std::optional<MediaDevice> &device)
{
    if (!device || device->deviceId.isEmpty())
        return std::nullopt;
    return device->deviceId;
}

std::optional<QString> nonEmpty(const QString &id)
{
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}
} // namespace

LiveKitCallDeviceSource::LiveKitCallDeviceSource(CallDeviceSurface surface, RoomGetter room,
                                                 CameraTrackGetter previewCameraTrack,
                                                 HardwareService *hardware, QObject *parent)
    : QObject(parent)
    , m_surface(surface)
    , m_room(std::move(room))
    , m_previewCameraTrack(std::move(previewCameraTrack))
    , m_hardware(hardware ? *hardware : HardwareService::instance())
{
    connect(&m_hardware, &HardwareService::devicesChanged, this, &LiveKitCallDeviceSource::changes);
    // Balanced by the unsubscribe in the destructor. The service is held by reference, so it has
    // to outlive this object.
    m_hardware.subscribe();
}

LiveKitCallDeviceSource::~LiveKitCallDeviceSource()
{
    m_hardware.unsubscribe();
}

QString LiveKitCallDeviceSource::mediaKind(CallDeviceKind kind)
{
    switch (kind) {
    case CallDeviceKind::mic:
        return QString::fromLatin1(MediaDevice::kAudioInput);
    case CallDeviceKind::camera:
        return QString::fromLatin1(MediaDevice::kVideoInput);
    case CallDeviceKind::output:
        return QString::fromLatin1(MediaDevice::kAudioOutput);
    }
    return {};
}

QString LiveKitCallDeviceSource::platform() const
{
    return platformWord();
}

QCoro::Task<QList<CallDevice>> LiveKitCallDeviceSource::devices(CallDeviceKind kind)
{
    QPointer<LiveKitCallDeviceSource> self(this);
    HardwareService &hardware = m_hardware;
    QCoro::Task<QList<MediaDevice>> listing = hardware.enumerateDevices();
    const QList<MediaDevice> all = co_await std::move(listing);
    const QString type = mediaKind(kind);
    QList<CallDevice> out;
    int position = 0;
    for (const MediaDevice &media : all) {
        if (media.kind != type)
            continue;
        // Counted before the identifier check, so skipped devices still take a number. With
        // microphones "", "a" and "b", the last two unlabelled, the first is dropped and the
        // others are numbered 2 and 3.
        ++position;
        // Without an identifier a device could not be told from "none" in selectedId().
        if (media.deviceId.isEmpty())
            continue;
        // Only the cache needs the object; the rest of the loop uses locals and free functions, so
        // the list is completed even when the source is gone. Entries are added or overwritten
        // here and not removed when a later listing lacks them.
        if (self)
            m_enumerated.insert(keyOf(kind, media.deviceId), media);
        const QString label =
            media.label.trimmed().isEmpty() ? unnamedLabel(kind, position) : media.label;
        out << CallDevice{media.deviceId, label, kind};
    }
    co_return out;
}

QCoro::Task<> LiveKitCallDeviceSource::select(CallDevice device)
{
    QPointer<LiveKitCallDeviceSource> self(this);
    const auto found = m_enumerated.constFind(keyOf(device.kind, device.id));
    if (found == m_enumerated.constEnd())
        throw CallDeviceStateError("call_device_not_enumerated");
    // Copied before suspending, because a listing that runs meanwhile may insert into the hash and
    // invalidate the iterator.
    const MediaDevice media = *found;
    if (m_surface == CallDeviceSurface::call) {
        Room *room = m_room ? m_room() : nullptr;
        if (!room)
            throw CallDeviceStateError("call_device_not_applied");
        QCoro::Task<> applying =
            device.kind == CallDeviceKind::mic      ? room->setAudioInput(media.deviceId)
            : device.kind == CallDeviceKind::camera ? room->setVideoInput(media.deviceId)
                                                    : room->setAudioOutput(media.deviceId);
        co_await std::move(applying);
    } else {
        QCoro::Task<> applying = applyToPreview(media, device.kind);
        co_await std::move(applying);
    }
    // A call that returns normally is not taken as proof: if "b" was asked for and "a" or none is
    // reported, this throws. The self check must come first, as selectedId() reads members.
    if (!self || selectedId(device.kind) != device.id)
        throw CallDeviceStateError("call_device_not_applied");
}

QCoro::Task<> LiveKitCallDeviceSource::forget(CallDeviceKind kind)
{
    if (m_surface != CallDeviceSurface::call || kind == CallDeviceKind::output)
        co_return;
    Room *room = m_room ? m_room() : nullptr;
    if (!room)
        co_return;
    // An empty identifier clears the room's choice; selectedId() reads an empty one as none.
    QCoro::Task<> clearing = kind == CallDeviceKind::mic ? room->setAudioInput(QString())
                                                         : room->setVideoInput(QString());
    co_await std::move(clearing);
}

QCoro::Task<> LiveKitCallDeviceSource::applyToPreview(MediaDevice media, CallDeviceKind kind)
{
    QPointer<LiveKitCallDeviceSource> self(this);
    switch (kind) {
    case CallDeviceKind::mic:
        m_hardware.selectAudioInput(media);
        break;
    case CallDeviceKind::output:
        m_hardware.selectAudioOutput(media);
        break;
    case CallDeviceKind::camera: {
        // The shared pointer keeps the track alive during the switch. With no track the choice is
        // merely stored, and previewCameraOptions() passes it on.
        if (std::shared_ptr<LocalVideoTrack> track =
                m_previewCameraTrack ? m_previewCameraTrack() : nullptr) {
            QCoro::Task<> switching = track->switchCamera(media.deviceId);
            co_await std::move(switching);
        }
        if (!self)
            co_return;
        // Stored after the switch, so one that throws leaves the earlier choice in place.
        m_previewCameraId = media.deviceId;
        m_hardware.selectVideoInput(media);
        break;
    }
    }
}

std::optional<QString> LiveKitCallDeviceSource::selectedId(CallDeviceKind kind) const
{
    if (m_surface == CallDeviceSurface::call) {
        Room *room = m_room ? m_room() : nullptr;
        if (!room)
            return std::nullopt;
        switch (kind) {
        case CallDeviceKind::mic:
            return nonEmpty(room->audioInput());
        case CallDeviceKind::camera:
            return nonEmpty(room->videoInput());
        case CallDeviceKind::output:
            return nonEmpty(room->audioOutput());
        }
        return std::nullopt;
    }
    switch (kind) {
    case CallDeviceKind::mic:
        return idOf(m_hardware.selectedAudioInput());
    case CallDeviceKind::camera:
        // The camera chosen on the preview wins over the service's selection, which serves only
        // until such a choice exists.
        return m_previewCameraId ? m_previewCameraId : idOf(m_hardware.selectedVideoInput());
    case CallDeviceKind::output:
        return idOf(m_hardware.selectedAudioOutput());
    }
    return std::nullopt;
}

PreviewCameraOptions LiveKitCallDeviceSource::previewCameraOptions() const
{
    PreviewCameraOptions options;
    options.capture = RoomOptions::VideoCapture{1280, 720, 30, 1'700'000, true, true, true};
    options.stopWhileMuted = true;
    // Stays none until a camera is chosen on the preview, even if selectedId() already names the
    // service's camera.
    options.deviceId = m_previewCameraId;
    return options;
}

} // namespace zel
