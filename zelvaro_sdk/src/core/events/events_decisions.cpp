/*
 * Makes the choices behind the realtime dispatch as functions that keep no state: which access
 * events to ignore, which new actors fit a list, where a tap leads and whether an edge payload
 * names an actor. Input that does not fit gives false or no target instead of an error.
 */
#include "core/events/events_decisions.h"

namespace zel {

bool isNonActorAccessEvent(const EventMsg &event)
{
    if (event.type != EventMsgType::createAccess && event.type != EventMsgType::updateAccess &&
        event.type != EventMsgType::deleteAccess)
        return false;
    const Json *objType = jr::find(event.payload, "objType");
    if (!objType || !objType->is_string())
        return false;
    const std::string &text = objType->get_ref<const std::string &>();
    // An access event whose "objType" is absent, empty or not a text is treated as one about an
    // actor.
    return !text.empty() && text != "actor";
}

bool RealtimeActorFacts::isChat() const
{
    return chatType == QLatin1String("p2p") || chatType == QLatin1String("group");
}

bool shouldAddActorToRealtimeList(const RealtimeActorFacts &actor, qint64 eventsFormId,
                                  SmartListType listType, const QString &workspaceId)
{
    // Workspace and form must both match before the kind of list matters.
    if (actor.workspaceId != workspaceId || actor.formId != eventsFormId)
        return false;
    switch (listType) {
    case SmartListType::events:
        return !actor.isChat();
    case SmartListType::chats:
        return actor.isChat();
    case SmartListType::reactions:
    case SmartListType::attachments:
        break;
    }
    return false;
}

QString idOf(const Json *value)
{
    if (jr::isMissing(value))
        return {};
    return jr::textOf(*value).trimmed();
}

std::optional<PushTapTarget> pushTapTarget(const Json &payload)
{
    PushTapTarget target;
    target.actorId = idOf(jr::find(payload, "actorId"));
    if (target.actorId.isEmpty())
        return std::nullopt;
    target.accId = idOf(jr::find(payload, "accId"));
    const Json *tabValue = jr::find(payload, "tab");
    // "tabId" is read only when "tab" is not found; a "tab" that is present but blank does not
    // fall back to it.
    const QString tab = idOf(tabValue ? tabValue : jr::find(payload, "tabId"));
    const QString action = idOf(jr::find(payload, "action"));
    // For example, "actorId": "42", "action": "openActor" and "tab": "files" give the route
    // "/event" with the query tab=files. An unknown or missing action gives no target, even with a
    // valid actor id.
    if (action == QLatin1String("openActor")) {
        target.route = QStringLiteral("/event");
        if (!tab.isEmpty())
            target.query.insert(QStringLiteral("tab"), tab);
    } else if (action == QLatin1String("openChat")) {
        target.route = QStringLiteral("/chat");
    } else if (action == QLatin1String("createRequestAccess")) {
        target.route = QStringLiteral("/event");
        // The tab is fixed here, whatever tab the payload names.
        target.query.insert(QStringLiteral("tab"), QStringLiteral("createRequestAccess"));
    } else {
        return std::nullopt;
    }
    return target;
}

namespace {

// Looks at the values of a container that is `depth` levels below the payload.
bool touches(const Json &container, const std::string &id, int depth)
{
    // Iterating an object visits its values, so a key equal to the id does not count, nor does a
    // number with the same digits.
    for (const auto &child : container) {
        if (child.is_string() && child.get_ref<const std::string &>() == id)
            return true;
        // The payload's own values are level 1. In {"a":{"b":{"c":{"d":"42"}}}} the text is at
        // level 4 and is found; one object deeper it would not be.
        if (depth < 4 && child.is_structured() && touches(child, id, depth + 1))
            return true;
    }
    return false;
}

} // namespace

bool edgeEventTouches(const Json &payload, const QString &actorId)
{
    // Without this, an empty id would match any empty text in the payload.
    if (actorId.isEmpty())
        return false;
    const std::string id = actorId.toStdString();
    if (payload.is_string())
        return payload.get_ref<const std::string &>() == id;
    return payload.is_structured() && touches(payload, id, 1);
}

} // namespace zel
