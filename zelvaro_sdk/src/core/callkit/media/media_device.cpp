/*
 * Turns the media stack's device entries into MediaDevice values and picks the default one from a
 * list.
 */
#include "core/callkit/media/media_device.h"

namespace zel {

MediaDevice MediaDevice::fromValue(const engine::Value &value)
{
    // A missing key leaves its field empty.
    MediaDevice d;
    if (const auto *v = value.find("deviceId"))
        d.deviceId = v->toQString();
    if (const auto *v = value.find("label"))
        d.label = v->toQString();
    if (const auto *v = value.find("kind"))
        d.kind = v->toQString();
    return d;
}

std::optional<MediaDevice> defaultMediaDevice(const QList<MediaDevice> &devices)
{
    // The whole list is searched before falling back: "usb", "default" gives the second.
    for (const MediaDevice &d : devices)
        if (d.deviceId == QLatin1String("default"))
            return d;
    if (devices.isEmpty())
        return std::nullopt;
    return devices.first();
}

} // namespace zel
