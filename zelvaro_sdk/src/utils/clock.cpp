/*
 * Runs delayed callbacks either on Qt timers or on a simulated timeline. Both clocks keep pending
 * timers in a map under rising ids from 1, and remove an entry before its callback runs, so a
 * callback may start or cancel timers. Cancelling an unknown or already fired id does nothing.
 */
#include "utils/clock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <memory>

namespace zel {

namespace {

class SystemClock : public Clock
{
public:
    SystemClock() { m_elapsed.start(); }
    qint64 monotonicMs() const override { return m_elapsed.elapsed(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }

    TimerId startTimer(qint64 ms, std::function<void()> fn) override
    {
        const TimerId id = m_next++;
        auto *timer = new QTimer;
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, fn = std::move(fn)]() {
            // deleteLater keeps the timer, and with it this running lambda, alive until control is
            // back in the event loop.
            cancelTimer(id);
            fn();
        });
        m_timers.emplace(id, timer);
        timer->start(int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
        return id;
    }

    void cancelTimer(TimerId id) override
    {
        auto it = m_timers.find(id);
        if (it == m_timers.end())
            return;
        it->second->stop();
        it->second->deleteLater();
        m_timers.erase(it);
    }

private:
    QElapsedTimer m_elapsed;
    TimerId m_next = 1;
    std::map<TimerId, QTimer *> m_timers;
};

} // namespace

Clock &Clock::system()
{
    static auto *clock = new SystemClock;
    return *clock;
}

Clock::TimerId ManualClock::startTimer(qint64 ms, std::function<void()> fn)
{
    const TimerId id = m_next++;
    m_timers.emplace(id, Pending{m_ms + std::max<qint64>(ms, 0), std::move(fn)});
    return id;
}

void ManualClock::cancelTimer(TimerId id)
{
    m_timers.erase(id);
}

qint64 ManualClock::nextDue() const
{
    qint64 best = -1;
    for (const auto &[id, p] : m_timers) {
        if (best < 0 || p.due < best)
            best = p.due;
    }
    return best;
}

void ManualClock::advance(qint64 ms)
{
    const qint64 target = m_ms + ms;
    // The search restarts after each callback, which may add timers: during advance(100) from 0, a
    // 30 ms timer that restarts itself fires at 30, 60 and 90.
    for (;;) {
        auto earliest = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
            // The strict comparison lets the lower id, started first, win a tie.
            if (it->second.due <= target &&
                (earliest == m_timers.end() || it->second.due < earliest->second.due))
                earliest = it;
        }
        if (earliest == m_timers.end())
            break;
        // Time steps to the due moment first, so the callback reads it and new timers count from
        // it.
        m_ms = std::max(m_ms, earliest->second.due);
        auto fn = std::move(earliest->second.fn);
        m_timers.erase(earliest);
        fn();
    }
    m_ms = target;
}

} // namespace zel
