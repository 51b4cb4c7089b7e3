/*
 * Builds the JSON records of users, access lists, attachments, reactions and actors from database
 * rows. Most tables keep a few columns for querying and a JSON document for the rest, and the
 * builders merge the two. The with array names the optional sections, so a section that was not
 * asked for costs no query. actorRecord is the widest builder and calls the smaller ones for its
 * sections. A missing actor, reaction or attachment gives JSON null, while a missing user or
 * access row gives a default object.
 */
#include "records.h"

namespace zeldev {

// Names match as whole strings: "lastReaction:user" alone does not switch on "lastReaction".
// Anything but an array asks for nothing, and elements that are not strings are passed over.
bool withHas(const Json &with, const char *name)
{
    if (!with.is_array())
        return false;
    for (const Json &w : with) {
        if (w.is_string() && w.get<std::string>() == name)
            return true;
    }
    return false;
}

// An unknown id still gives an object with id and nick, so callers can embed the result without a
// null check.
Json userRecord(DevStore &store, qint64 userId)
{
    const auto doc = store.scalar(QStringLiteral("SELECT doc FROM users WHERE id = ?"), {userId});
    if (!doc)
        return Json{{"id", userId}, {"nick", "User"}};
    return DevStore::parse(*doc);
}

// No access row means no rights: the default has all five flags false, so the keys are there
// either way.
Json privsOf(DevStore &store, const QString &actorId, qint64 userId)
{
    const auto privs =
        store.scalar(QStringLiteral("SELECT privs FROM access WHERE actor_id = ? AND user_id = ?"),
                     {actorId, userId});
    if (!privs)
        return Json{{"view", false},
                    {"modify", false},
                    {"remove", false},
                    {"sign", false},
                    {"execute", false}};
    return DevStore::parse(*privs);
}

Json accessList(DevStore &store, const QString &actorId)
{
    Json list = Json::array();
    // The inner join leaves out an access row whose user does not exist. The loop reads by
    // position: 0 is the user id, 1 the privs, 2 the user document.
    QSqlQuery q = store.exec(
        QStringLiteral("SELECT a.user_id, a.privs, u.doc FROM access a JOIN users u ON u.id = "
                       "a.user_id WHERE a.actor_id = ? ORDER BY a.user_id"),
        {actorId});
    while (q.next()) {
        const Json user = DevStore::parse(q.value(2));
        list.push_back(Json{{"userId", q.value(0).toLongLong()},
                            {"saId", user.value("saId", Json(-1))},
                            {"name", user.value("nick", Json("User"))},
                            {"userType", user.value("type", Json("user"))},
                            {"privs", DevStore::parse(q.value(1))}});
    }
    return list;
}

// Reads the access table alone, so unlike accessList it also returns ids without a users row, and
// in no promised order.
QList<qint64> actorUserIds(DevStore &store, const QString &actorId)
{
    QList<qint64> ids;
    QSqlQuery q =
        store.exec(QStringLiteral("SELECT user_id FROM access WHERE actor_id = ?"), {actorId});
    while (q.next())
        ids.append(q.value(0).toLongLong());
    return ids;
}

// The order is a contract with attachmentRecord, which reads by position. The joined query in
// reactionRecord spells out the same columns with a prefix, so a change here has to be made in all
// three places.
QString attachmentColumns()
{
    return QStringLiteral("id, title, type, size, bucket, file_name, created_at");
}

// The query must already stand on a row; next() is the caller's job.
Json attachmentRecord(QSqlQuery &row)
{
    return Json{{"id", row.value(0).toLongLong()},
                {"title", row.value(1).toString().toStdString()},
                {"type", row.value(2).toString().toStdString()},
                {"size", row.value(3).toLongLong()},
                {"bucket", row.value(4).toString().toStdString()},
                {"fileName", row.value(5).toString().toStdString()},
                {"createdAt", row.value(6).toLongLong()}};
}

Json attachmentById(DevStore &store, qint64 id)
{
    QSqlQuery q = store.exec(QStringLiteral("SELECT ") + attachmentColumns() +
                                 QStringLiteral(" FROM attachments WHERE id = ?"),
                             {id});
    if (!q.next())
        return nullptr;
    return attachmentRecord(q);
}

// Calls itself for the quoted parent, but with a list that lacks "parentActor:user", so quoting
// ends after one level: if C answers B and B answers A, the record of C holds B, and that of B
// holds no A. depth is a second limit on the nesting.
Json reactionRecord(DevStore &store, const QString &reactionId, const Json &with, int depth)
{
    QSqlQuery q = store.exec(
        QStringLiteral("SELECT id, acc_id, root_actor_id, user_id, parent_id, created_at, "
                       "updated_at, doc FROM reactions WHERE id = ?"),
        {reactionId});
    if (!q.next())
        return nullptr;
    // Has to be a JSON object, as value() throws on other types.
    const Json doc = DevStore::parse(q.value(7));
    Json r;
    r["id"] = q.value(0).toString().toStdString();
    r["accId"] = q.value(1).toString().toStdString();
    r["rootActorId"] = q.value(2).toString().toStdString();
    r["description"] = doc.value("description", Json(""));
    r["createdAt"] = q.value(5).toLongLong();
    r["updatedAt"] = q.value(6).toLongLong();
    r["data"] = doc.value("data", Json::object());
    // These four keys are left out when the document lacks them, so a client can tell absent from
    // empty.
    if (doc.contains("appId"))
        r["appId"] = doc["appId"];
    if (doc.contains("metaInfo"))
        r["metaInfo"] = doc["metaInfo"];
    if (doc.contains("extra"))
        r["extra"] = doc["extra"];
    if (doc.contains("treeInfo"))
        r["treeInfo"] = doc["treeInfo"];
    if (withHas(with, "user"))
        r["user"] = userRecord(store, q.value(3).toLongLong());
    const QString parentId = q.value(4).toString();
    if (!parentId.isEmpty() && depth < 2 && withHas(with, "parentActor:user")) {
        // The quoted message comes with its author, and with its files when
        // the files were asked for.
        const Json parentWith = withHas(with, "attachments") ? Json::array({"user", "attachments"})
                                                             : Json::array({"user"});
        const Json parent = reactionRecord(store, parentId, parentWith, depth + 1);
        // A parent id whose row is gone leaves the key out instead of sending null.
        if (!parent.is_null())
            r["parentActor"] = parent;
    }
    if (withHas(with, "attachments")) {
        // Once asked for, the list is present even when the reaction has no files.
        Json list = Json::array();
        QSqlQuery a = store.exec(
            QStringLiteral("SELECT a.id, a.title, a.type, a.size, a.bucket, a.file_name, "
                           "a.created_at FROM reaction_attachments ra JOIN attachments a ON a.id "
                           "= ra.attachment_id WHERE ra.reaction_id = ? ORDER BY a.id"),
            {reactionId});
        while (a.next())
            list.push_back(attachmentRecord(a));
        r["attachments"] = list;
    }
    return r;
}

// viewerId shapes only privs, starred, unreadReactions and notificationSettings; the other fields
// are the same for every viewer. A record built for one user must therefore not be sent to another
// when any of those four was asked for.
Json actorRecord(DevStore &store, const QString &actorId, qint64 viewerId, const Json &with)
{
    QSqlQuery q = store.exec(
        QStringLiteral("SELECT id, acc_id, form_id, owner_id, ref, title, created_at, updated_at, "
                       "doc FROM actors WHERE id = ?"),
        {actorId});
    if (!q.next())
        return nullptr;
    const Json doc = DevStore::parse(q.value(8));
    Json a;
    a["id"] = q.value(0).toString().toStdString();
    a["accId"] = q.value(1).toString().toStdString();
    a["formId"] = q.value(2).toLongLong();
    a["ref"] = q.value(4).toString().toStdString();
    a["title"] = q.value(5).toString().toStdString();
    a["description"] = doc.value("description", Json(""));
    a["picture"] = doc.value("picture", Json(""));
    a["color"] = doc.value("color", Json(""));
    a["freeze"] = doc.value("freeze", Json(false));
    a["appId"] = doc.value("appId", Json(""));
    // Copied only when it is an object, so a null or a string in the document does not reach the
    // client; metaInfo is treated the same way below.
    if (doc.contains("appSettings") && doc["appSettings"].is_object())
        a["appSettings"] = doc["appSettings"];
    a["data"] = doc.value("data", Json::object());
    if (doc.contains("metaInfo") && doc["metaInfo"].is_object())
        a["metaInfo"] = doc["metaInfo"];
    a["createdAt"] = q.value(6).toLongLong();
    a["updatedAt"] = q.value(7).toLongLong();
    const qint64 ownerId = q.value(3).toLongLong();
    if (withHas(with, "user"))
        a["user"] = userRecord(store, ownerId);
    if (withHas(with, "privs"))
        a["privs"] = privsOf(store, actorId, viewerId);
    if (withHas(with, "access"))
        a["access"] = accessList(store, actorId);
    if (withHas(with, "starred"))
        a["starred"] = store
                           .scalar(QStringLiteral("SELECT 1 FROM stars WHERE actor_id = ? AND "
                                                  "user_id = ?"),
                                   {actorId, viewerId})
                           .has_value();
    if (withHas(with, "reactionsStats")) {
        Json stats = Json::object();
        QSqlQuery s = store.exec(
            QStringLiteral("SELECT user_id, type FROM acts WHERE actor_id = ? ORDER BY user_id"),
            {actorId});
        // Indexing creates the inner object on first use. Rows (7, "a") and (7, "b") become {"7":
        // {"a": 1, "b": 1}}; a repeated pair just sets the same 1 again.
        while (s.next())
            stats[std::to_string(s.value(0).toLongLong())][s.value(1).toString().toStdString()] = 1;
        a["reactionsStats"] = stats;
    }
    if (withHas(with, "executionState"))
        a["executionState"] = doc.value("executionState", Json{{"enabled", false}});
    if (withHas(with, "unreadReactions")) {
        // A viewer who has no reads row gets 0, which makes every comment by others with a
        // positive creation time unread.
        const qint64 readTime =
            store
                .scalar(QStringLiteral(
                            "SELECT read_time FROM reads WHERE actor_id = ? AND user_id = ?"),
                        {actorId, viewerId})
                .value_or(0)
                .toLongLong();
        // Counts only comments, and not the viewer's own. The comparison is strict: with a read
        // time of 100, a comment created at 100 counts as read and one at 101 as unread.
        a["unreadReactions"] =
            store
                .scalar(QStringLiteral("SELECT COUNT(*) FROM reactions WHERE root_actor_id = ? AND "
                                       "user_id != ? AND created_at > ? AND "
                                       "json_extract(doc, '$.data.type') = 'comment'"),
                        {actorId, viewerId, readTime})
                .value_or(0)
                .toLongLong();
    }
    if (withHas(with, "notificationSettings")) {
        QSqlQuery n = store.exec(
            QStringLiteral("SELECT snooze, created_at FROM notify_settings WHERE user_id = ? AND "
                           "type = 'actor' AND obj_id = ?"),
            {viewerId, actorId});
        // Without a stored row the key is left out, even though it was asked for.
        if (n.next())
            a["notificationSettings"] =
                Json{{"snooze", n.value(0).toLongLong()}, {"createdAt", n.value(1).toLongLong()}};
    }
    if (withHas(with, "lastReaction")) {
        // rowid decides between comments with the same created_at, so the one with the higher
        // rowid wins. Reactions of other types never show up here.
        const auto last = store.scalar(
            QStringLiteral("SELECT id FROM reactions WHERE root_actor_id = ? AND "
                           "json_extract(doc, '$.data.type') = 'comment' ORDER BY created_at DESC, "
                           "rowid DESC LIMIT 1"),
            {actorId});
        if (last) {
            // Translates the actor-level name into the one reactionRecord knows. Nothing else is
            // passed on, so the last comment comes without its quoted parent and its files.
            const Json userWith =
                withHas(with, "lastReaction:user") ? Json::array({"user"}) : Json::array();
            a["lastReaction"] = reactionRecord(store, last->toString(), userWith);
        }
    }
    return a;
}

} // namespace zeldev
