#pragma once

#include "screens/meeting/devices/call_device.h"

namespace zel {

// "Microphone disconnected. Using the default one." and its siblings, in the
// application's current language.
QString callDeviceLostMessage(CallDeviceKind kind);
// What the user is told when the last device of a kind went away and its
// control was turned off: "Microphone off" for the microphone, else nothing.
QString callDeviceNoneLeftMessage(CallDeviceKind kind);
// "Couldn't switch the microphone." and its siblings.
QString callDeviceFailedMessage(CallDeviceKind kind);

} // namespace zel
