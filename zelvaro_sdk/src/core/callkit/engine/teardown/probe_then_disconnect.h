#pragma once

#include "core/analytics/zel_event.h"
#include "core/callkit/engine/teardown/call_cleanup_coordinator.h"
#include "core/callkit/engine/teardown/teardown_transport_probe.h"

#include <memory>

namespace zel {

// Everything one teardown of a room needs.
struct TeardownRequest
{
    // Failure reports carry these keys, then the probe's keys of that moment.
    using FailureReport = std::function<void(const QString &stage, const std::exception_ptr &error,
                                             const ZelEventParameters &keys)>;

    std::function<void()> onCallEnded;
    CallCleanupCoordinator::Operation disconnect;
    CallCleanupCoordinator::Operation dispose;
    ZelEventParameters keys;
    bool connected = false;
    FailureReport report;
    TeardownTransportProbe::FailureObserver probeFailure;
    std::shared_ptr<TeardownTransportProbe> probe;
    TeardownTransportProbe::Query publisher;
    TeardownTransportProbe::Query subscriber;
};

// Limit of the transport probe before the teardown goes on without it.
inline constexpr qint64 kTeardownProbeLimitMs = 300;

// Probes the transports of a connected room (at most 300 ms), then runs the
// coordinator's bounded teardown and answers its outcome.
QCoro::Task<CallDisconnectOutcome> probeThenDisconnect(const CallCleanupCoordinator &coordinator,
                                                       Clock &clock, TeardownRequest request);

} // namespace zel
