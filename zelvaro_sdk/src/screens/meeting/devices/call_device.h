#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <stdexcept>

namespace zel {

enum class CallDeviceKind { mic, camera, output };
enum class CallDeviceSurface { call, preview };

inline size_t qHash(CallDeviceKind kind, size_t seed = 0)
{
    return ::qHash(int(kind), seed);
}

// "mic", "camera", "output".
QString callDeviceKindName(CallDeviceKind kind);
// "call", "preview".
QString callDeviceSurfaceName(CallDeviceSurface surface);
// The kinds in the order the picker shows them.
const QList<CallDeviceKind> &callDeviceKinds();

// One microphone, camera or audio output as the user chooses it.
struct CallDevice
{
    QString id;    // the media stack's device identifier
    QString label; // shown to the user
    CallDeviceKind kind = CallDeviceKind::mic;

    bool operator==(const CallDevice &other) const
    {
        return id == other.id && kind == other.kind && label == other.label;
    }
    // "CallDevice(mic)".
    QString toString() const;
};

size_t qHash(const CallDevice &device, size_t seed = 0);

// A device switch that did not take: "call_device_not_enumerated" or
// "call_device_not_applied".
class CallDeviceStateError : public std::logic_error
{
public:
    explicit CallDeviceStateError(const char *message)
        : std::logic_error(message)
    {}
};

} // namespace zel
