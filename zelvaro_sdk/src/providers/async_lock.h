#pragma once

#include "core/ui/one_shot.h"

#include <QCoro/QCoroTask>

#include <deque>

namespace zel {

// A first-come, first-served asynchronous lock for coroutines on the UI
// thread (QCoro has none). Whoever holds the guard owns the lock; dropping
// the guard hands it straight to the next waiter, so a waiter that was queued
// always runs before any later caller.
class AsyncLock
{
public:
    class Guard
    {
    public:
        Guard() = default;
        explicit Guard(AsyncLock *lock)
            : m_lock(lock)
        {}
        Guard(Guard &&other) noexcept
            : m_lock(std::exchange(other.m_lock, nullptr))
        {}
        Guard &operator=(Guard &&other) noexcept
        {
            if (this != &other) {
                release();
                m_lock = std::exchange(other.m_lock, nullptr);
            }
            return *this;
        }
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
        ~Guard() { release(); }

        void release()
        {
            if (auto *lock = std::exchange(m_lock, nullptr))
                lock->unlock();
        }

    private:
        AsyncLock *m_lock = nullptr;
    };

    AsyncLock() = default;
    AsyncLock(const AsyncLock &) = delete;
    AsyncLock &operator=(const AsyncLock &) = delete;

    // Completes once the caller holds the lock.
    QCoro::Task<Guard> acquire();
    bool isLocked() const { return m_locked; }
    int waiting() const { return int(m_waiters.size()); }

private:
    void unlock();

    bool m_locked = false;
    std::deque<OneShot> m_waiters;
};

} // namespace zel
