#pragma once

#include "api/api_failure.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

// Runs a server call and gives "ok" or the failure's reason, so tests await a
// task that never throws.
inline QCoro::Task<QString> outcomeOfCall(std::function<QCoro::Task<>()> call)
{
    try {
        auto task = call();
        co_await std::move(task);
        co_return QStringLiteral("ok");
    } catch (...) {
        co_return zel::ApiFailure::from(std::current_exception()).reason();
    }
}

inline QString runCall(std::function<QCoro::Task<>()> call)
{
    return QCoro::waitFor(outcomeOfCall(std::move(call)));
}

template <class T> QCoro::Task<std::optional<T>> valueOfTask(QCoro::Task<T> task, QString *error)
{
    try {
        T value = co_await std::move(task);
        co_return value;
    } catch (...) {
        *error = zel::ApiFailure::from(std::current_exception()).toString();
    }
    co_return std::nullopt;
}

template <class T> std::optional<T> awaitValue(QCoro::Task<T> task, QString *error = nullptr)
{
    QString ignored;
    return QCoro::waitFor(valueOfTask(std::move(task), error ? error : &ignored));
}
