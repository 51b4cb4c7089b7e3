#pragma once

#include "utils/clock.h"

#include <QString>

#include <functional>
#include <optional>

namespace zel {

// Notices a reconnect of the room that finishes without the room's
// reconnected event: from a reconnecting event it polls the room every 5 s;
// two connected ticks in a row report the reconnection as skipped, after
// which the reconnected event is awaited 30 s more before it counts as lost.
// A reconnect that stays unconnected is given up after 120 s without a report.
class ReconnectTailWatchdog
{
public:
    static constexpr qint64 kPollMs = 5000;
    static constexpr qint64 kCapMs = 120'000;
    static constexpr qint64 kConfirmMs = 30'000;

    struct Callbacks
    {
        // The room's connection state is connected.
        std::function<bool()> connected;
        std::function<void()> skipped;
        // Time from the reconnect's start to the skip report, time since the
        // skip report, and why the wait ended ("timeout", "reconnecting",
        // "disconnected", "stopped").
        std::function<void(qint64 skippedAtMs, qint64 sinceSkipMs, const QString &reason)> lost;
        // Time since the reconnect began, time since the skip report.
        std::function<void(qint64 totalMs, qint64 lateMs)> late;
    };

    ReconnectTailWatchdog(Clock &clock, Callbacks callbacks);
    ~ReconnectTailWatchdog();
    ReconnectTailWatchdog(const ReconnectTailWatchdog &) = delete;
    ReconnectTailWatchdog &operator=(const ReconnectTailWatchdog &) = delete;

    void reconnecting();
    // True when the event came after the watchdog had reported a skip.
    bool reconnected();
    void stop(const QString &reason = QStringLiteral("stopped"));

    bool watching() const { return m_pollTimer != 0; }
    bool awaitingConfirmation() const { return m_confirmTimer != 0; }

private:
    void schedulePoll();
    void check();
    void lost(const QString &reason);
    qint64 sinceStart() const;

    Clock &m_clock;
    Callbacks m_callbacks;
    const qint64 m_createdMs;
    Clock::TimerId m_pollTimer = 0;
    Clock::TimerId m_confirmTimer = 0;
    qint64 m_waitedMs = 0;
    bool m_connectedOnce = false;
    qint64 m_startedAtMs = 0;
    std::optional<qint64> m_skippedAtMs;
};

} // namespace zel
