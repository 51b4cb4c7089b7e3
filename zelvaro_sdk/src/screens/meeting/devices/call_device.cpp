/*
 * Gives device kinds and surfaces their fixed, untranslated names, and defines the order of the
 * kinds and a device's text form and hash.
 */
#include "screens/meeting/devices/call_device.h"

namespace zel {

QString callDeviceKindName(CallDeviceKind kind)
{
    switch (kind) {
    case CallDeviceKind::mic:
        return QStringLiteral("mic");
    case CallDeviceKind::camera:
        return QStringLiteral("camera");
    case CallDeviceKind::output:
        return QStringLiteral("output");
    }
    // Reached only by a value outside the three enumerators.
    return {};
}

QString callDeviceSurfaceName(CallDeviceSurface surface)
{
    return surface == CallDeviceSurface::call ? QStringLiteral("call") : QStringLiteral("preview");
}

const QList<CallDeviceKind> &callDeviceKinds()
{
    static const QList<CallDeviceKind> kinds{CallDeviceKind::mic, CallDeviceKind::camera,
                                             CallDeviceKind::output};
    return kinds;
}

QString CallDevice::toString() const
{
    return QStringLiteral("CallDevice(") + callDeviceKindName(kind) + u')';
}

size_t qHash(const CallDevice &device, size_t seed)
{
    // Mixes the same three fields that operator== compares; hashing a field that is not compared
    // there would give equal devices different hashes.
    return qHashMulti(seed, device.id, int(device.kind), device.label);
}

} // namespace zel
