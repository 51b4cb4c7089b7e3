/*
 * Repeats a poll with one timer at a time: schedule() arms it, tick() runs the guarded poll and
 * arms the next one when the poll has ended. m_busy keeps two polls from overlapping, even when
 * the poller is stopped and started during one.
 */
#include "core/guard/backoff_poller.h"

#include "core/guard/guarded.h"

namespace zel {

BackoffPoller::BackoffPoller(QString name, Poll poll, ShouldPoll shouldPoll, Clock *clock)
    : m_name(std::move(name))
    , m_poll(std::move(poll))
    , m_shouldPoll(std::move(shouldPoll))
    , m_clock(clock)
{}

BackoffPoller::~BackoffPoller()
{
    *m_alive = false;
    cancelTimer();
}

void BackoffPoller::start()
{
    if (m_running)
        return;
    m_running = true;
    schedule();
}

void BackoffPoller::stop()
{
    m_running = false;
    cancelTimer();
}

void BackoffPoller::pokeNow()
{
    if (!m_running || m_busy || m_failures > 0)
        return;
    cancelTimer();
    tick();
}

qint64 BackoffPoller::delay() const
{
    if (m_failures <= 0)
        return baseIntervalMs;
    // One failure gives 10000 ms, two 20000, three 40000, and four would give 80000 but are capped
    // at 60000. Limiting the shift to 16 keeps a long run of failures from overflowing.
    const qint64 interval = baseIntervalMs << std::min(m_failures, 16);
    return std::min(interval, maxIntervalMs);
}

void BackoffPoller::cancelTimer()
{
    if (m_timer) {
        m_clock->cancelTimer(m_timer);
        m_timer = 0;
    }
}

void BackoffPoller::schedule()
{
    cancelTimer();
    m_timer = m_clock->startTimer(delay(), [this] {
        m_timer = 0;
        tick();
    });
}

QCoro::Task<> BackoffPoller::tick()
{
    if (!m_running || m_busy)
        co_return;
    // A skipped turn leaves the failure count alone and still arms the next timer.
    if (m_shouldPoll && !m_shouldPoll()) {
        schedule();
        co_return;
    }
    m_busy = true;
    // The poller may be destroyed during the poll. This copy lives in the coroutine frame, so it
    // can be checked before any member is touched again.
    const std::weak_ptr<bool> alive = m_alive;
    const bool ok = co_await guardedAsync(m_poll, m_name);
    if (alive.expired() || !*alive.lock())
        co_return;
    m_busy = false;
    m_failures = ok ? 0 : m_failures + 1;
    if (m_running)
        schedule();
}

} // namespace zel
