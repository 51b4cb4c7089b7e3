#pragma once

#include "models/event_msg.h"
#include "models/json_read.h"
#include "models/smart_list_type.h"

#include <QMap>
#include <QString>

#include <optional>

namespace zel {

// An access event (create, update, delete) about something other than an
// actor: a non-empty "objType" that is not "actor".
bool isNonActorAccessEvent(const EventMsg &event);

// What the realtime list needs to know of an actor it does not hold yet.
struct RealtimeActorFacts
{
    QString workspaceId;
    qint64 formId = 0;
    // "p2p" and "group" are chats; anything else is an event.
    QString chatType;

    bool isChat() const;
};

// An actor from the socket joins a list only when it lives in the selected
// workspace's events form and fits the list: events lists take events, chats
// lists take chats, other lists take nothing.
bool shouldAddActorToRealtimeList(const RealtimeActorFacts &actor, qint64 eventsFormId,
                                  SmartListType listType, const QString &workspaceId);

// Where a tapped notification leads.
struct PushTapTarget
{
    QString actorId;
    QString route;
    QString accId;
    QMap<QString, QString> query;

    bool operator==(const PushTapTarget &) const = default;
};

// The text form of a payload value, trimmed; none is the empty text.
QString idOf(const Json *value);

// Reads a tap payload's "actorId", "accId", "tab" (or "tabId") and "action".
std::optional<PushTapTarget> pushTapTarget(const Json &payload);

// Whether an edge event's payload names the actor: a text payload is the id
// itself; otherwise any text value up to four levels below the payload.
bool edgeEventTouches(const Json &payload, const QString &actorId);

} // namespace zel
