// The microphone pipeline's part in a call's end, a failed join and a
// reconnect. Until the pipeline keeps requests of its own, a request is
// applied at once (see setMicrophoneEnabled): nothing is pending, nothing is
// monitored.
#include "core/callkit/engine/call_kit.h"

namespace zel {

QCoro::Task<> CallKit::cancelPendingMicrophone()
{
    co_return;
}

void CallKit::failPendingMicrophone(const std::exception_ptr &error)
{
    Q_UNUSED(error)
}

void CallKit::flushPendingMicrophone() {}

void CallKit::stopMicrophoneHealthMonitor() {}

} // namespace zel
