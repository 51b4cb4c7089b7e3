#pragma once

#include "screens/meeting/devices/call_device.h"

namespace zel {

// "Microphone disconnected. Using the default one." and its siblings, in the
// application's current language.
QString callDeviceLostMessage(CallDeviceKind kind);
// "Couldn't switch the microphone." and its siblings.
QString callDeviceFailedMessage(CallDeviceKind kind);

} // namespace zel
