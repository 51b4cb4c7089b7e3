/*
 * Reads a realtime event's visible notification and its delivery hints from JSON.
 */
#include "models/zel_notification.h"

namespace zel {

ZelNotification ZelNotification::fromJson(const Json &json)
{
    static constexpr const char *model = "ZelNotification";
    ZelNotification n;
    n.title = jr::strictText(json, "title", {}, model);
    n.body = jr::strictText(json, "body", {}, model);
    n.image = jr::strictText(json, "image", {}, model);
    // Without a data object the member keeps its default, an empty object, so readers find an
    // object either way.
    if (const Json *data = jr::strictObject(json, "data", model))
        n.data = *data;
    return n;
}

ZelNotifySettings ZelNotifySettings::fromJson(const Json &json)
{
    // "sound" is sent too; the desktop plays no per-event sound.
    return ZelNotifySettings{jr::trueFlag(json, "mobPush")};
}

} // namespace zel
