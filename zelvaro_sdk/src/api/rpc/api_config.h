#pragma once

#include "models/json_read.h"

#include <QString>

#include <functional>
#include <optional>

namespace zel {

// The workspace configuration from "config/get".
struct ApiConfig
{
    QString avatarPath;
    QString systemUserAvatar;
    QString supportEmail;
    QString widgetAiConsoleRef;
    bool aiAgent = false;
    QString realtimeApi;
    qint64 maxFileSize = 0;
    QString livekitUrl;
    QString saUrl;

    // Throws ModelTypeError when a required text is missing or a key has
    // another JSON type.
    static ApiConfig fromJson(const Json &json);

    // The address of a user's avatar image: the large size, with the selected
    // workspace (or "global") and the user put into the path as encoded segments.
    QString avatar(qint64 userId) const;

    // The identifier of the selected workspace; the session notifier installs
    // its reader, none until then.
    static void setSelectedWorkspaceReader(std::function<std::optional<QString>()> reader);

    bool operator==(const ApiConfig &) const = default;
};

} // namespace zel
