/*
 * Runs microphone switches one after another so that the latest request wins. submit either
 * applies the intent at once through runApply or hands it to defer, which keeps it in the single
 * pending slot until the end of an apply or the engine flushes it. runApply waits only for a
 * limited time; when it gives up, abandon puts the intent back or cancels it, and
 * reconcileWhenDone waits for the real end. They coordinate through m_applying, m_pending and
 * m_desired.
 */
#include "core/callkit/engine/microphone/microphone_intent_coordinator.h"

#include "api/api_failure.h"
#include "utils/detached.h"
#include "utils/logger.h"

namespace zel {

namespace {

// The engine's own applies: a failure has been reported and logged by the
// publication already, nobody waits for it.
QCoro::Task<> quietly(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        slog().fine(QStringLiteral("[CallKit] microphone apply failed: ") +
                    errorText(std::current_exception()));
    }
}

} // namespace

MicrophoneApplyAbandoned::MicrophoneApplyAbandoned(qint64 elapsedMs)
    : std::runtime_error("microphone apply abandoned after " + std::to_string(elapsedMs) + " ms")
{}

MicrophoneIntentCoordinator::MicrophoneIntentCoordinator(Clock &clock,
                                                         MicrophonePublicationPort &port,
                                                         Publish publish,
                                                         std::function<void()> notify,
                                                         qint64 applyLimitMs)
    : m_clock(clock)
    , m_port(port)
    , m_publish(std::move(publish))
    , m_notify(std::move(notify))
    , m_applyLimitMs(applyLimitMs)
{}

QCoro::Task<> MicrophoneIntentCoordinator::submit(MicrophoneIntent intent)
{
    // A fresh serial per submission lets runApply tell the intent it has just put back from one
    // that arrived meanwhile.
    intent.serial = ++m_nextSerial;
    // Recorded even when the intent is only deferred, because reconcileWhenDone compares a late
    // apply with what was last asked for.
    m_desired = intent.target;
    if (m_port.ready() && !m_applying) {
        // The slot is emptied before the apply starts, so the flush at its end cannot bring the
        // older request back.
        const auto previous = std::exchange(m_pending, std::nullopt);
        supersede(previous, intent);
        auto applying = runApply(std::move(intent));
        co_await std::move(applying);
        co_return;
    }
    defer(std::move(intent));
}

std::optional<MicrophoneIntent> MicrophoneIntentCoordinator::takeFlushable()
{
    if (m_applying || !m_port.ready() || !m_pending)
        return std::nullopt;
    // Taking the intent empties the slot in the same step, so a second flush cannot run it again.
    return std::exchange(m_pending, std::nullopt);
}

QCoro::Task<> MicrophoneIntentCoordinator::flushPending()
{
    if (auto intent = takeFlushable()) {
        auto applying = runApply(std::move(*intent));
        co_await std::move(applying);
    }
}

void MicrophoneIntentCoordinator::flushPendingSoon()
{
    if (auto intent = takeFlushable())
        runApplySoon(std::move(*intent));
}

void MicrophoneIntentCoordinator::runApplySoon(MicrophoneIntent intent)
{
    detached(quietly(runApply(std::move(intent))), QStringLiteral("microphone_apply"));
}

QCoro::Task<> MicrophoneIntentCoordinator::cancelPending()
{
    auto intent = std::exchange(m_pending, std::nullopt);
    // With no desired state a late reconcileWhenDone does nothing. An apply already in flight is
    // not stopped here.
    m_desired.reset();
    if (intent && intent->telemetry) {
        auto reporting =
            intent->telemetry->microphoneCancelled(intent->operation, QStringLiteral("call_ended"));
        co_await std::move(reporting);
    }
}

QCoro::Task<> MicrophoneIntentCoordinator::failPending(std::exception_ptr error)
{
    // Slot and desired state are cleared before the early return, so an intent without telemetry
    // is dropped too.
    auto intent = std::exchange(m_pending, std::nullopt);
    m_desired.reset();
    if (!intent || !intent->telemetry || !intent->operation)
        co_return;
    intent->telemetry->microphoneAttemptFailed(intent->operation, error,
                                               QStringLiteral("connection"));
    auto reporting = intent->telemetry->microphoneFailed(intent->operation, error, false);
    co_await std::move(reporting);
}

QCoro::Task<> MicrophoneIntentCoordinator::runApply(MicrophoneIntent intent)
{
    const quint64 mine = ++m_applyCounter;
    // Set before the wait begins, so a submit arriving during it defers its intent and a flush
    // leaves the slot alone.
    m_applying = true;
    const qint64 startedMs = m_clock.monotonicMs();
    // Receives the apply's own end even when the wait gave up on it.
    SharedResult<TaskDone> late;
    bool abandoned = false;
    std::exception_ptr failure;
    try {
        // applyStep gets a copy, since the intent is still needed below for abandoning and
        // reconciling.
        auto applying =
            awaitAtMost(m_clock, detail::asMonostate(applyStep(intent)), m_applyLimitMs, late);
        co_await std::move(applying);
    } catch (const AwaitTimeout &) {
        abandoned = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // A newer apply owns the in-flight flag and the flush now.
    if (mine != m_applyCounter)
        co_return;
    // Must come before the flushes below, as takeFlushable gives nothing while the flag is set.
    m_applying = false;
    if (abandoned) {
        detached(reconcileWhenDone(intent, late), QStringLiteral("microphone_reconcile"));
        abandon(intent, m_clock.monotonicMs() - startedMs);
        // abandon may have put this same intent back. The serial check keeps it from running again
        // at once, which could repeat the timeout over and over; it waits for a later flush, and
        // only a different intent starts now.
        if (m_pending && m_pending->serial != intent.serial)
            flushPendingSoon();
        co_return;
    }
    // Flushing before the rethrow keeps a failed apply from holding back a request that came in
    // meanwhile.
    flushPendingSoon();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> MicrophoneIntentCoordinator::applyStep(MicrophoneIntent intent)
{
    // Asked again right before publishing: a port that is no longer ready sends the intent to the
    // pending slot instead of failing it.
    if (m_port.ready()) {
        auto publishing = m_publish(std::move(intent));
        co_await std::move(publishing);
        co_return;
    }
    // Still counts as in flight here, so the deferral reads "apply_in_flight".
    defer(std::move(intent));
}

void MicrophoneIntentCoordinator::defer(MicrophoneIntent intent, const QString &reason)
{
    if (intent.operation && intent.telemetry) {
        QString why = reason;
        if (why.isEmpty())
            why = m_applying ? QStringLiteral("apply_in_flight") : m_port.notReadyReason();
        intent.telemetry->microphoneDeferred(intent.operation, why);
    }
    // The new intent is in place before the old one is cancelled, and listeners are told last, so
    // they see the updated slot.
    auto previous = std::exchange(m_pending, std::move(intent));
    supersede(previous, *m_pending);
    m_notify();
}

void MicrophoneIntentCoordinator::supersede(const std::optional<MicrophoneIntent> &old,
                                            const MicrophoneIntent &next)
{
    // When both intents share one operation, cancelling the old one would end the operation the
    // new one still needs.
    if (!old || !old->operation || !old->telemetry || old->operation == next.operation)
        return;
    detached(old->telemetry->microphoneCancelled(old->operation, QStringLiteral("superseded")),
             QStringLiteral("microphone_superseded"));
}

void MicrophoneIntentCoordinator::abandon(const MicrophoneIntent &intent, qint64 elapsedMs)
{
    const auto error = std::make_exception_ptr(MicrophoneApplyAbandoned(elapsedMs));
    slog().info(QStringLiteral("[CallKit] ") + errorText(error));
    if (intent.telemetry && intent.operation)
        intent.telemetry->microphoneAttemptFailed(intent.operation, error,
                                                  QStringLiteral("apply_timeout"));
    // An empty slot takes the abandoned intent back for a later flush. An intent already waiting
    // there keeps its place, and the abandoned operation is cancelled instead.
    if (!m_pending) {
        defer(intent, QStringLiteral("apply_timeout"));
        return;
    }
    if (intent.telemetry)
        detached(intent.telemetry->microphoneCancelled(intent.operation,
                                                       QStringLiteral("apply_timeout")),
                 QStringLiteral("microphone_abandoned"));
}

QCoro::Task<> MicrophoneIntentCoordinator::reconcileWhenDone(MicrophoneIntent abandoned,
                                                             SharedResult<TaskDone> late)
{
    try {
        co_await late;
    } catch (...) {
        // Its failure was reported by the publication; only its end matters.
    }
    // Acts only when the late apply may have left the wrong state and no running or pending intent
    // will set it. Example: on is abandoned, off is submitted and applied, then the late on ends;
    // desired is off, the abandoned target was on, so off is applied once more.
    if (!m_desired || *m_desired == abandoned.target || m_applying || m_pending || !m_port.ready())
        co_return;
    MicrophoneIntent fresh;
    fresh.target = *m_desired;
    fresh.serial = ++m_nextSerial;
    auto applying = quietly(runApply(std::move(fresh)));
    co_await std::move(applying);
}

} // namespace zel
