#include "providers/async_lock.h"

namespace zel {

QCoro::Task<AsyncLock::Guard> AsyncLock::acquire()
{
    if (!m_locked) {
        m_locked = true;
        co_return Guard(this);
    }
    OneShot turn;
    m_waiters.push_back(turn);
    co_await turn.wait();
    // unlock() kept the lock taken and handed it to this waiter.
    co_return Guard(this);
}

void AsyncLock::unlock()
{
    if (m_waiters.empty()) {
        m_locked = false;
        return;
    }
    OneShot next = m_waiters.front();
    m_waiters.pop_front();
    next.fire();
}

} // namespace zel
