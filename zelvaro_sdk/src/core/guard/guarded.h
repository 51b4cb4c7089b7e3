#pragma once

#include "api/api_failure.h"
#include "core/analytics/failure_report.h"
#include "core/analytics/zel_event.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace zel {

using FailureCallback = std::function<void(const ApiFailure &failure)>;

namespace detail {
template <class T> struct GuardedResult
{
    using type = std::optional<T>;
};
template <> struct GuardedResult<void>
{
    using type = bool; // true once the operation completed
};
} // namespace detail

// Runs an asynchronous step under a name. The step's result, or nothing when
// it failed; a failure is reported, handed to onFailure and never rethrown.
// `operation` is a callable returning QCoro::Task<T>.
template <class Operation, class T = typename std::invoke_result_t<Operation>::value_type>
QCoro::Task<typename detail::GuardedResult<T>::type> guardedAsync(Operation operation, QString name,
                                                                  ZelEventParameters keys = {},
                                                                  FailureCallback onFailure = {})
{
    std::exception_ptr error;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await operation();
            co_return true;
        } else {
            co_return std::optional<T>(co_await operation());
        }
    } catch (...) {
        error = std::current_exception();
    }
    const ApiFailure failure = reportGuardedFailure(error, name, keys);
    if (onFailure) {
        try {
            onFailure(failure);
        } catch (...) {
            // A callback that throws must not undo the guard.
        }
    }
    if constexpr (std::is_void_v<T>)
        co_return false;
    else
        co_return std::nullopt;
}

// Starts guardedAsync and does not wait for it.
template <class Operation>
void guardedUnawaited(Operation operation, QString name, ZelEventParameters keys = {},
                      FailureCallback onFailure = {})
{
    [](Operation op, QString n, ZelEventParameters k, FailureCallback f) -> QCoro::Task<> {
        co_await guardedAsync(std::move(op), std::move(n), std::move(k), std::move(f));
    }(std::move(operation), std::move(name), std::move(keys), std::move(onFailure));
}

} // namespace zel
