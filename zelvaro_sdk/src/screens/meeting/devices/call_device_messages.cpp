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
