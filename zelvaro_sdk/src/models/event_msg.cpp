/*
 * Turns a realtime server frame into an EventMsg and maps event kinds to their wire words and
 * back. Both directions use one table indexed by the enum's numeric value, so table and enum must
 * list the kinds in the same order.
 */
#include "models/event_msg.h"

#include <array>

namespace zel {

namespace {

constexpr std::array<const char *, 21> kNames{
    "appPushTap",       "updateActor",         "viewActor",           "updateAccess",
    "createAccess",     "deleteAccess",        "createReaction",      "updateReaction",
    "deleteReaction",   "createAttachments",   "sipAccept",           "sipReject",
    "sipTranscription", "readReaction",        "createRequestAccess", "createEdge",
    "deleteEdge",       "notificationCreated", "notificationRead",    "notificationCleared",
    "undefined",
};
// Stops the build when a kind is added on one side only. It compares sizes, so two swapped words
// still compile.
static_assert(kNames.size() == size_t(EventMsgType::undefined) + 1);

} // namespace

QString eventMsgTypeName(EventMsgType type)
{
    return QString::fromLatin1(kNames[size_t(type)]);
}

EventMsgType eventMsgTypeOf(const QString &word)
{
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (word == QLatin1String(kNames[i]))
            return EventMsgType(i);
    }
    return EventMsgType::undefined;
}

EventMsg EventMsg::fromWsJson(const Json &frame)
{
    static constexpr const char *model = "EventMsg";
    EventMsg e;
    e.type = eventMsgTypeOf(jr::strictText(frame, "type", {}, model));
    // An absent or null payload keeps the default empty object, while the two optional records
    // below stay unset.
    if (const Json *payload = jr::strictObject(frame, "payload", model))
        e.payload = *payload;
    if (const Json *n = jr::strictObject(frame, "notification", model))
        e.notification = ZelNotification::fromJson(*n);
    if (const Json *s = jr::strictObject(frame, "notifySettings", model))
        e.notifySettings = ZelNotifySettings::fromJson(*s);
    return e;
}

} // namespace zel
