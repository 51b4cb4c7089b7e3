#pragma once

#include "rpc_context.h"

#include <QList>
#include <QString>

namespace zeldev {

// Entries of the notification centre made by what the calling user does to an
// actor: one per named user other than the caller, stored and pushed to the
// user's sockets as "notificationCreated" with the workspace's unread count.
// The entry carries the actor's title and its chat type (empty for what is not
// a chat); extra holds further fields of the entry (a reaction's id).
void notifyUsers(CallContext &ctx, const QString &accId, const QString &actorId,
                 const QList<qint64> &users, const QString &type,
                 const QString &description = QString(), const Json &extra = Json::object());

// The kind of entry a user gets when another one gives them access to an
// actor: "newEvent" for an event its owner is sharing, "newAccess" otherwise.
QString accessEntryType(CallContext &ctx, const QString &actorId);

} // namespace zeldev
