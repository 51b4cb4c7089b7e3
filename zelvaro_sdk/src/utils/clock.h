#pragma once

#include <QDateTime>

#include <functional>
#include <map>

namespace zel {

// Time as the client's timer owners see it. Tests hand in a ManualClock and
// drive time instead of waiting for it.
class Clock
{
public:
    using TimerId = quint64;
    virtual ~Clock() = default;

    // Milliseconds of a clock that never goes backwards.
    virtual qint64 monotonicMs() const = 0;
    virtual QDateTime now() const = 0;
    // now() in milliseconds since the epoch, without building a local time
    // (which makes the C library look at the time-zone file again).
    virtual qint64 nowMs() const { return now().toMSecsSinceEpoch(); }
    // Runs fn once, ms from now, on the thread of the clock; 0 means "none".
    virtual TimerId startTimer(qint64 ms, std::function<void()> fn) = 0;
    virtual void cancelTimer(TimerId id) = 0;

    static Clock &system();
};

// A clock that moves only when told to; due timers fire inside advance(), in
// order of their due time.
class ManualClock : public Clock
{
public:
    qint64 monotonicMs() const override { return m_ms; }
    QDateTime now() const override { return m_wall.addMSecs(m_ms); }
    qint64 nowMs() const override { return m_wallMs + m_ms; }
    TimerId startTimer(qint64 ms, std::function<void()> fn) override;
    void cancelTimer(TimerId id) override;

    void advance(qint64 ms);
    // Sets the wall time without moving the monotonic time.
    void setWallTime(const QDateTime &wall)
    {
        m_wall = wall.addMSecs(-m_ms);
        m_wallMs = wall.toMSecsSinceEpoch() - m_ms;
    }
    int pendingTimers() const { return int(m_timers.size()); }
    // Due time of the earliest pending timer, or -1.
    qint64 nextDue() const;

private:
    struct Pending
    {
        qint64 due;
        std::function<void()> fn;
    };
    qint64 m_ms = 0;
    QDateTime m_wall = QDateTime::fromMSecsSinceEpoch(1767225600000); // 2026-01-01
    qint64 m_wallMs = 1767225600000;
    TimerId m_next = 1;
    std::map<TimerId, Pending> m_timers;
};

} // namespace zel
