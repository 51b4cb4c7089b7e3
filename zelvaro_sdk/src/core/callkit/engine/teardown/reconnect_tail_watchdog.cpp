/*
 * Follows one reconnect at a time with two timers that do not run together: a poll timer until the
 * room was seen connected twice in a row, then a confirm timer that waits for the event.
 * m_skippedAtMs outlives the confirm timer, which is how an event after the loss is still
 * recognised as late.
 */
#include "core/callkit/engine/teardown/reconnect_tail_watchdog.h"

namespace zel {

ReconnectTailWatchdog::ReconnectTailWatchdog(Clock &clock, Callbacks callbacks)
    : m_clock(clock)
    , m_callbacks(std::move(callbacks))
    , m_createdMs(clock.monotonicMs())
{}

// The timer callbacks capture this, so both are cancelled here; a pending confirmation ends
// without a lost report.
ReconnectTailWatchdog::~ReconnectTailWatchdog()
{
    if (m_pollTimer)
        m_clock.cancelTimer(m_pollTimer);
    if (m_confirmTimer)
        m_clock.cancelTimer(m_confirmTimer);
}

qint64 ReconnectTailWatchdog::sinceStart() const
{
    // m_startedAtMs counts from the creation: created at 1000 and reconnecting at 4000 stores
    // 3000, so at 19000 the result is 15000.
    return m_clock.monotonicMs() - m_createdMs - m_startedAtMs;
}

void ReconnectTailWatchdog::reconnecting()
{
    // Must come before the fields are reset, because a pending confirmation is reported as lost
    // with the old start and skip times.
    stop(QStringLiteral("reconnecting"));
    m_waitedMs = 0;
    m_connectedOnce = false;
    m_skippedAtMs.reset();
    m_startedAtMs = m_clock.monotonicMs() - m_createdMs;
    schedulePoll();
}

void ReconnectTailWatchdog::schedulePoll()
{
    m_pollTimer = m_clock.startTimer(kPollMs, [this] {
        m_pollTimer = 0;
        check();
    });
}

void ReconnectTailWatchdog::check()
{
    // Waiting is counted in ticks, so a room that never connects is given up on the 24th one (24 *
    // 5000 = 120000).
    m_waitedMs += kPollMs;
    const bool connected = m_callbacks.connected && m_callbacks.connected();
    if (!connected) {
        m_connectedOnce = false;
        if (m_waitedMs >= kCapMs)
            return; // given up without a report
        schedulePoll();
        return;
    }
    if (!m_connectedOnce) {
        m_connectedOnce = true;
        schedulePoll();
        return;
    }
    // Connected on two ticks in a row, and no reconnected event.
    m_skippedAtMs = sinceStart();
    m_confirmTimer = m_clock.startTimer(kConfirmMs, [this] {
        m_confirmTimer = 0;
        lost(QStringLiteral("timeout"));
    });
    if (m_callbacks.skipped)
        m_callbacks.skipped();
}

bool ReconnectTailWatchdog::reconnected()
{
    // Cancelled before stop(), which would otherwise report the awaited event as lost.
    if (m_confirmTimer) {
        m_clock.cancelTimer(m_confirmTimer);
        m_confirmTimer = 0;
    }
    stop();
    const std::optional<qint64> skippedAt = std::exchange(m_skippedAtMs, std::nullopt);
    if (!skippedAt)
        return false;
    const qint64 total = sinceStart();
    // A skip reported at 10000 and an event at 18000 give late(18000, 8000).
    if (m_callbacks.late)
        m_callbacks.late(total, total - *skippedAt);
    return true;
}

void ReconnectTailWatchdog::stop(const QString &reason)
{
    if (m_pollTimer) {
        m_clock.cancelTimer(m_pollTimer);
        m_pollTimer = 0;
    }
    if (m_confirmTimer)
        lost(reason);
}

void ReconnectTailWatchdog::lost(const QString &reason)
{
    if (m_confirmTimer) {
        m_clock.cancelTimer(m_confirmTimer);
        m_confirmTimer = 0;
    }
    if (!m_skippedAtMs)
        return;
    // The skip time stays: a reconnected event that still comes is late too.
    if (m_callbacks.lost)
        m_callbacks.lost(*m_skippedAtMs, sinceStart() - *m_skippedAtMs, reason);
}

} // namespace zel
