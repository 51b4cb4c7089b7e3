#pragma once

#include "utils/clock.h"
#include "utils/shared_result.h"

#include <QCoro/QCoroTask>

#include <stdexcept>

namespace zel {

// The limit of a time-bound await passed before the task ended.
class AwaitTimeout : public std::runtime_error
{
public:
    explicit AwaitTimeout(qint64 limitMs)
        : std::runtime_error("timed out after " + std::to_string(limitMs) + " ms")
        , m_limitMs(limitMs)
    {}
    qint64 limitMs() const { return m_limitMs; }

private:
    qint64 m_limitMs;
};

// The result of a task that answers nothing.
struct TaskDone
{
};

namespace detail {
template <class T>
QCoro::Task<> pumpInto(QCoro::Task<T> task, SharedResult<T> late, SharedResult<T> first)
{
    try {
        T value = co_await std::move(task);
        late.setValue(value);
        first.setValue(std::move(value));
    } catch (...) {
        late.setError(std::current_exception());
        first.setError(std::current_exception());
    }
}
inline QCoro::Task<TaskDone> asMonostate(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return TaskDone{};
}
} // namespace detail

// Awaits a task for at most limitMs of the clock and fails with AwaitTimeout
// after that. The task is neither cancelled nor dropped: it runs to its end,
// and `late` (when given) receives its result or failure whenever it comes,
// so a caller can observe what a timed-out operation did in the end.
// QCoro can neither race two tasks nor cancel a started one; this is the race.
template <class T>
QCoro::Task<T> awaitAtMost(Clock &clock, QCoro::Task<T> task, qint64 limitMs,
                           SharedResult<T> late = {})
{
    SharedResult<T> first;
    detail::pumpInto(std::move(task), late, first);
    Clock::TimerId timer = 0;
    if (!first.isDone()) {
        timer = clock.startTimer(qMax<qint64>(limitMs, 1), [first, limitMs]() mutable {
            first.setError(std::make_exception_ptr(AwaitTimeout(limitMs)));
        });
    }
    // The timer's frame may outlive this one; it only touches the shared result.
    struct CancelTimer
    {
        Clock &clock;
        Clock::TimerId id;
        ~CancelTimer()
        {
            if (id)
                clock.cancelTimer(id);
        }
    } cancel{clock, timer};
    co_return co_await first;
}

inline QCoro::Task<> awaitAtMost(Clock &clock, QCoro::Task<> task, qint64 limitMs,
                                 SharedResult<TaskDone> late = {})
{
    co_await awaitAtMost(clock, detail::asMonostate(std::move(task)), limitMs, late);
}

} // namespace zel
