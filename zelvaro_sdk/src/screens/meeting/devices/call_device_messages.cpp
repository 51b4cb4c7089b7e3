#include "screens/meeting/devices/call_device_messages.h"

#include "app_localizations.h"
#include "zel_l10n.h"

namespace zel {

QString callDeviceLostMessage(CallDeviceKind kind)
{
    const AppLocalizations &t = ZelL10n::current();
    switch (kind) {
    case CallDeviceKind::mic:
        return t.devicesMicLost();
    case CallDeviceKind::camera:
        return t.devicesCameraLost();
    case CallDeviceKind::output:
        return t.devicesOutputLost();
    }
    return {};
}

QString callDeviceNoneLeftMessage(CallDeviceKind kind)
{
    // The microphone is turned off and says so; a camera turned off shows
    // itself on the bar, and there is no output to turn off.
    return kind == CallDeviceKind::mic ? ZelL10n::current().callMicrophoneOff() : QString();
}

QString callDeviceFailedMessage(CallDeviceKind kind)
{
    const AppLocalizations &t = ZelL10n::current();
    switch (kind) {
    case CallDeviceKind::mic:
        return t.devicesMicFailed();
    case CallDeviceKind::camera:
        return t.devicesCameraFailed();
    case CallDeviceKind::output:
        return t.devicesOutputFailed();
    }
    return {};
}

} // namespace zel
