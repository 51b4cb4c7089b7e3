#pragma once

#include "models/json_read.h"
#include "models/zel_app_settings.h"

#include <QString>

#include <optional>

namespace zel {

// The change of an actor's attached application sent with a creation or an
// update; both fields absent removes the application.
struct SmartFormChange
{
    std::optional<QString> appId;
    std::optional<ZelAppSettings> appSettings;

    // {"appId", "appSettings"}, both always present (null when absent).
    Json toParams() const;
};

} // namespace zel
