/*
 * Puts a short transport probe in front of the coordinator's teardown and joins the two through
 * the failure report, which adds the probe's current words to the request's keys. The coordinator
 * and the clock are held by reference across the waits, so both must outlive the task.
 */
#include "core/callkit/engine/teardown/probe_then_disconnect.h"

#include "core/callkit/room/timed_await.h"

namespace zel {

QCoro::Task<CallDisconnectOutcome> probeThenDisconnect(const CallCleanupCoordinator &coordinator,
                                                       Clock &clock, TeardownRequest request)
{
    // A room that is not connected is not probed, yet its reports still need a probe to read; its
    // words are then "pending" unless the caller's probe was run before.
    std::shared_ptr<TeardownTransportProbe> probe =
        request.probe ? request.probe : std::make_shared<TeardownTransportProbe>(clock);
    if (request.connected) {
        try {
            // Answers that come later still update the probe's words.
            auto probing =
                awaitAtMost(clock,
                            probe->run(request.probeFailure, std::move(request.publisher),
                                       std::move(request.subscriber)),
                            kTeardownProbeLimitMs);
            co_await std::move(probing);
        } catch (...) {
            // The probe never fails; its limit only ends the wait.
        }
    }
    const ZelEventParameters keys = request.keys;
    auto report = request.report;
    auto tearing = coordinator.detachUiBeforeDisconnect(
        std::move(request.onCallEnded), std::move(request.disconnect), std::move(request.dispose),
        request.connected,
        [keys, report, probe](const QString &stage, const std::exception_ptr &error) {
            // The keys are read at the report, not when the lambda is made: a publisher that
            // answers after 700 ms missed the 300 ms wait but shows in a disconnect_timeout
            // report.
            if (report)
                report(stage, error, keys + probe->keys());
        });
    co_return co_await std::move(tearing);
}

} // namespace zel
