#pragma once

#include "core/callkit/engine/microphone/microphone_intent.h"
#include "core/callkit/room/timed_await.h"
#include "utils/clock.h"

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace zel {

// An apply of the microphone that did not end within its limit.
class MicrophoneApplyAbandoned : public std::runtime_error
{
public:
    explicit MicrophoneApplyAbandoned(qint64 elapsedMs);
};

// Turns microphone requests into one consistent state: only the latest
// request counts, at most one apply runs at a time and each is given 5 s.
// A request that cannot run now (room not ready, an apply in flight) waits
// as the pending intent until the engine flushes it; an abandoned apply that
// completes late is reconciled with the latest request.
class MicrophoneIntentCoordinator
{
public:
    static constexpr qint64 kApplyLimitMs = 5000;
    using Publish = std::function<QCoro::Task<>(MicrophoneIntent intent)>;

    // publish: the publication operation's apply; notify: the engine's
    // listeners.
    MicrophoneIntentCoordinator(Clock &clock, MicrophonePublicationPort &port, Publish publish,
                                std::function<void()> notify, qint64 applyLimitMs = kApplyLimitMs);

    // Applies the intent now, or keeps it as the pending one. Completes when
    // the intent has been applied or deferred; an apply's failure reaches
    // the caller.
    QCoro::Task<> submit(MicrophoneIntent intent);
    // Applies the pending intent when the port is ready and nothing is in
    // flight; an apply's failure reaches the caller.
    QCoro::Task<> flushPending();
    // The same without waiting: a failure is already reported and logged by
    // the publication.
    void flushPendingSoon();
    // Drops the pending intent and the desired state ("call_ended").
    QCoro::Task<> cancelPending();
    // Drops them as a failure of the join: the pending operation fails at the
    // stage "connection", not counted as a publish failure.
    QCoro::Task<> failPending(std::exception_ptr error);

    bool applying() const { return m_applying; }
    std::optional<bool> desired() const { return m_desired; }
    const std::optional<MicrophoneIntent> &pending() const { return m_pending; }

private:
    QCoro::Task<> runApply(MicrophoneIntent intent);
    QCoro::Task<> applyStep(MicrophoneIntent intent);
    void runApplySoon(MicrophoneIntent intent);
    std::optional<MicrophoneIntent> takeFlushable();
    void defer(MicrophoneIntent intent, const QString &reason = {});
    static void supersede(const std::optional<MicrophoneIntent> &old, const MicrophoneIntent &next);
    void abandon(const MicrophoneIntent &intent, qint64 elapsedMs);
    QCoro::Task<> reconcileWhenDone(MicrophoneIntent abandoned, SharedResult<TaskDone> late);

    Clock &m_clock;
    MicrophonePublicationPort &m_port;
    Publish m_publish;
    std::function<void()> m_notify;
    qint64 m_applyLimitMs;
    std::optional<MicrophoneIntent> m_pending;
    bool m_applying = false;
    quint64 m_applyCounter = 0;
    quint64 m_nextSerial = 0;
    std::optional<bool> m_desired;
};

} // namespace zel
