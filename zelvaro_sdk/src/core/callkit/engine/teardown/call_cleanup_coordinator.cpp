/*
 * Ends a call's room in a fixed order: the UI is told, a connected room is disconnected, and
 * disposal follows unless that disconnect succeeded. Failures of the two operations do not reach
 * the caller as exceptions; they become an outcome and a call to the report function. forceDispose
 * has the last word, because a failed disposal replaces the outcome its caller asked for with
 * abandoned.
 */
#include "core/callkit/engine/teardown/call_cleanup_coordinator.h"

#include "core/callkit/engine/teardown/yield_once.h"
#include "core/callkit/room/timed_await.h"
#include "utils/detached.h"

namespace zel {

namespace {
// A disconnect that passed its limit still runs; only its failure matters.
QCoro::Task<> watchLateFailure(SharedResult<TaskDone> late,
                               CallCleanupCoordinator::FailureReport report)
{
    std::exception_ptr failure;
    try {
        co_await late;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && report)
        report(QStringLiteral("disconnect_late_failure"), failure);
}
} // namespace

CallCleanupCoordinator::CallCleanupCoordinator(Clock &clock, QObject *context)
    : m_clock(clock)
    , m_context(context)
{}

QCoro::Task<CallDisconnectOutcome>
CallCleanupCoordinator::detachUiBeforeDisconnect(std::function<void()> onCallEnded,
                                                 Operation disconnect, Operation dispose,
                                                 bool connected, FailureReport report) const
{
    // Without a callback there is no screen to wait for, so the turn of the event loop is skipped
    // as well.
    if (onCallEnded) {
        // The meeting screen begins to leave and lets go of the room before
        // the room is torn down.
        onCallEnded();
        co_await yieldOnce(m_context);
    }
    if (!connected) {
        auto disposing = forceDispose(dispose, CallDisconnectOutcome::notConnected, report);
        co_return co_await std::move(disposing);
    }

    SharedResult<TaskDone> late;
    // The exception is only stored in the handlers, since a coroutine may not co_await inside a
    // catch block and the disposal must be awaited.
    std::exception_ptr failure;
    bool timedOut = false;
    try {
        auto leaving =
            awaitAtMost(m_clock, detail::asMonostate(disconnect()), kDisconnectLimitMs, late);
        co_await std::move(leaving);
    } catch (const AwaitTimeout &) {
        // The disconnect's own failure may be an AwaitTimeout as well; only a
        // disconnect that has not ended yet passed the limit here.
        timedOut = !late.isDone();
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return CallDisconnectOutcome::completed;
    // A disconnect still running at 5000 ms ends here as timedOut; one that throws its own
    // AwaitTimeout after 2000 ms has ended, so it is reported below as failed.
    if (timedOut) {
        if (report)
            report(QStringLiteral("disconnect_timeout"), failure);
        // Started before the disposal, so the disconnect is watched while the disposal runs. The
        // watcher holds its own copies of the result and the report function and uses nothing of
        // the coordinator.
        detached(watchLateFailure(late, report), QStringLiteral("teardown_late_disconnect"));
        auto disposing = forceDispose(dispose, CallDisconnectOutcome::timedOut, report);
        co_return co_await std::move(disposing);
    }
    if (report)
        report(QStringLiteral("disconnect_failed"), failure);
    auto disposing = forceDispose(dispose, CallDisconnectOutcome::failed, report);
    co_return co_await std::move(disposing);
}

QCoro::Task<CallDisconnectOutcome> CallCleanupCoordinator::forceDispose(Operation dispose,
                                                                        CallDisconnectOutcome asked,
                                                                        FailureReport report) const
{
    std::exception_ptr failure;
    // The call to dispose() is inside the try as well, so an operation that throws before it
    // returns a task also ends as abandoned.
    try {
        auto disposing = awaitAtMost(m_clock, detail::asMonostate(dispose()), kDisposeLimitMs);
        co_await std::move(disposing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return asked;
    if (report)
        report(QStringLiteral("force_dispose_failed"), failure);
    co_return CallDisconnectOutcome::abandoned;
}

} // namespace zel
