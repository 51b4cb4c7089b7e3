#pragma once

#include "core/callkit/engine/teardown/call_disconnect_outcome.h"
#include "utils/clock.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>

namespace zel {

// Tears a call's room down in bounded steps: the screens are told first, then
// the room is disconnected (at most 5 s) and, only when needed, disposed (at
// most 3 s). Nothing here waits longer than its limit.
class CallCleanupCoordinator
{
public:
    static constexpr qint64 kDisconnectLimitMs = 5000;
    static constexpr qint64 kDisposeLimitMs = 3000;

    using Operation = std::function<QCoro::Task<>()>;
    // A failing stage: "disconnect_timeout", "disconnect_failed",
    // "disconnect_late_failure" or "force_dispose_failed".
    using FailureReport =
        std::function<void(const QString &stage, const std::exception_ptr &error)>;

    // `context` is what the one turn of the event loop after onCallEnded is
    // tied to (the engine).
    CallCleanupCoordinator(Clock &clock, QObject *context);

    QCoro::Task<CallDisconnectOutcome> detachUiBeforeDisconnect(std::function<void()> onCallEnded,
                                                                Operation disconnect,
                                                                Operation dispose, bool connected,
                                                                FailureReport report) const;

private:
    QCoro::Task<CallDisconnectOutcome> forceDispose(Operation dispose, CallDisconnectOutcome asked,
                                                    FailureReport report) const;

    Clock &m_clock;
    QPointer<QObject> m_context;
};

} // namespace zel
