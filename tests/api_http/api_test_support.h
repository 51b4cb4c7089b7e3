#pragma once

#include "api/api_failure.h"

#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <optional>

// The outcome of a server call, so tests await a task that never throws.
struct CallOutcome
{
    std::optional<nlohmann::ordered_json> value;
    std::optional<zel::ApiFailure> failure;
};

inline QCoro::Task<CallOutcome> outcomeOf(QCoro::Task<nlohmann::ordered_json> task)
{
    CallOutcome out;
    try {
        out.value = co_await std::move(task);
    } catch (...) {
        out.failure = zel::ApiFailure::from(std::current_exception());
    }
    co_return out;
}
