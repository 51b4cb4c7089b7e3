#pragma once

#include "models/json_read.h"

#include <QString>

namespace zel {

// The visible notification that comes with a realtime event.
struct ZelNotification
{
    QString title;
    QString body;
    QString image;
    Json data = Json::object();

    static ZelNotification fromJson(const Json &json);
    bool operator==(const ZelNotification &) const = default;
};

// A realtime event's delivery hints.
struct ZelNotifySettings
{
    bool mobPush = false;

    static ZelNotifySettings fromJson(const Json &json);
    bool operator==(const ZelNotifySettings &) const = default;
};

} // namespace zel
