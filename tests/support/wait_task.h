#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <utility>

namespace zeltest {

// Runs a task to its end from a test and returns its value. QCoro's waitFor
// never returns when the task fails: the failure is carried out of the task
// as a value and raised here.
template <class T> T wait(QCoro::Task<T> task)
{
    using Outcome = std::pair<std::optional<T>, std::exception_ptr>;
    auto guarded = [](QCoro::Task<T> t) -> QCoro::Task<Outcome> {
        std::exception_ptr error;
        try {
            T value = co_await std::move(t);
            co_return Outcome{std::move(value), nullptr};
        } catch (...) {
            error = std::current_exception();
        }
        co_return Outcome{std::nullopt, error};
    };
    Outcome outcome = QCoro::waitFor(guarded(std::move(task)));
    if (outcome.second)
        std::rethrow_exception(outcome.second);
    return std::move(*outcome.first);
}

struct TaskFailure
{
    std::exception_ptr error;
};

inline void wait(QCoro::Task<> task)
{
    auto guarded = [](QCoro::Task<> t) -> QCoro::Task<TaskFailure> {
        TaskFailure failure;
        try {
            co_await std::move(t);
        } catch (...) {
            failure.error = std::current_exception();
        }
        co_return failure;
    };
    if (const TaskFailure f = QCoro::waitFor(guarded(std::move(task))); f.error)
        std::rethrow_exception(f.error);
}

} // namespace zeltest
