#pragma once

#include "core/analytics/zel_event.h"
#include "utils/redact.h"

#include <nlohmann/json.hpp>

namespace zel {

// A parameter value as JSON; a text has its secrets reduced, since events and
// diagnostics leave the process or are stored.
inline nlohmann::ordered_json zelEventValueJson(const ZelEventValue &value)
{
    if (const auto *text = std::get_if<QString>(&value))
        return redactSecrets(*text).toStdString();
    if (const auto *number = std::get_if<qint64>(&value))
        return *number;
    return std::get<bool>(value);
}

} // namespace zel
