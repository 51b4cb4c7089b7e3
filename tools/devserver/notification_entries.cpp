/*
 * Writes one notification per recipient and pushes it at once, and picks the entry type for newly
 * given access. Title, chat type and author are the same for each recipient, so they are read once
 * before the loop. Within the loop the order is insert, count, push, so the count sent with an
 * entry already includes it.
 */
#include "notification_entries.h"

#include "dev_server.h"
#include "records.h"

namespace zeldev {

namespace {

// No value and an SQL NULL both become an empty string. json_extract yields NULL when the document
// has no chatType, which is how an actor that is not a chat gets its empty chat type.
QString actorText(DevStore &store, const QString &sql, const QString &actorId)
{
    return store.scalar(sql, {actorId}).value_or(QVariant()).toString();
}

} // namespace

void notifyUsers(CallContext &ctx, const QString &accId, const QString &actorId,
                 const QList<qint64> &users, const QString &type, const QString &description,
                 const Json &extra)
{
    const QString title =
        actorText(ctx.store, QStringLiteral("SELECT title FROM actors WHERE id = ?"), actorId);
    const QString chatType = actorText(
        ctx.store,
        QStringLiteral("SELECT json_extract(doc, '$.data.chatType') FROM actors WHERE id = ?"),
        actorId);
    const Json author = userRecord(ctx.store, ctx.userId);
    for (qint64 user : users) {
        if (user == ctx.userId)
            continue;
        const QString id = newId();
        const qint64 now = nowSeconds();
        Json entry{{"id", id.toStdString()},
                   {"accId", accId.toStdString()},
                   {"actorId", actorId.toStdString()},
                   {"type", type.toStdString()},
                   {"chatType", chatType.toStdString()},
                   {"title", title.toStdString()},
                   {"description", description.toStdString()},
                   {"ownerId", ctx.userId},
                   {"ownerName", author.value("nick", Json("User"))},
                   {"ownerAvatar", ""},
                   {"createdAt", now},
                   {"readAt", nullptr}};
        // Merged last, so a key in extra replaces a standard field of the same name. The table
        // columns below are filled from the local variables and do not follow such a change.
        if (extra.is_object()) {
            for (auto it = extra.begin(); it != extra.end(); ++it)
                entry[it.key()] = it.value();
        }
        // Unread is 0 in the read_at column but null in the document's readAt. The count below
        // goes by the column.
        ctx.store.exec(QStringLiteral("INSERT INTO notifications (id, acc_id, user_id, actor_id, "
                                      "created_at, read_at, doc) VALUES (?, ?, ?, ?, ?, 0, ?)"),
                       {id, accId, user, actorId, now, DevStore::dump(entry)});
        // Counted per user and workspace after the insert: with 2 unread entries before, the push
        // carries 3.
        const qint64 unread =
            ctx.store
                .scalar(QStringLiteral("SELECT COUNT(*) FROM notifications WHERE user_id = ? AND "
                                       "acc_id = ? AND read_at = 0"),
                        {user, accId})
                .value_or(0)
                .toLongLong();
        ctx.server.pushToUsers({user}, Json{{"type", "notificationCreated"},
                                            {"payload", {{"entry", entry}, {"unread", unread}}}});
    }
}

// The LEFT JOIN keeps an actor whose form is not found; its form title is then NULL and the result
// is "newAccess". "newEvent" needs all three: the caller owns the actor, it has no chat type, and
// its form is titled "Events".
QString accessEntryType(CallContext &ctx, const QString &actorId)
{
    QSqlQuery q =
        ctx.store.exec(QStringLiteral("SELECT a.owner_id, json_extract(a.doc, '$.data.chatType'), "
                                      "f.title FROM actors a LEFT JOIN forms f "
                                      "ON f.id = a.form_id AND f.acc_id = a.acc_id WHERE a.id = ?"),
                       {actorId});
    if (!q.next())
        return QStringLiteral("newAccess");
    const bool ownersEvent = q.value(0).toLongLong() == ctx.userId &&
                             q.value(1).toString().isEmpty() &&
                             q.value(2).toString() == QLatin1String("Events");
    return ownersEvent ? QStringLiteral("newEvent") : QStringLiteral("newAccess");
}

} // namespace zeldev
