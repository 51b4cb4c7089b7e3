/*
 * Waits for a supplied start operation to finish, and completes a native end request without doing
 * anything.
 */
#include "core/callkit/engine/call_provider.h"

namespace zel {

QCoro::Task<> CallProviderDesktop::startOutgoingCall(std::function<QCoro::Task<>()> start)
{
    auto task = start();
    co_await std::move(task);
}

QCoro::Task<> CallProviderDesktop::endNativeCall(QString callId)
{
    Q_UNUSED(callId)
    co_return;
}

} // namespace zel
