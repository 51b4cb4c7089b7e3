/*
 * Serves the reaction, attachment, read-mark and AI-cancel calls of the dev server. Handlers read
 * their parameters, check access to the workspace or thread, and then touch the SQLite store;
 * where others must hear of a change, they push a JSON frame to the thread's users. Creating a
 * reaction takes the longest path: it validates, stores the document, links files, pushes the
 * record, notifies, and may start an AI answer. The checks rely on refuse() not returning, since
 * later lines use values it has just ruled out, and they stand ahead of the writes they guard.
 */
#include "ai_answers.h"
#include "dev_server.h"
#include "notification_entries.h"
#include "records.h"
#include "rpc_context.h"

namespace zeldev {

namespace {
// Relations loaded into the record that is pushed to the thread. The caller's own reply is built
// separately, from the "with" list it sent.
const Json kReactionWith = Json::array({"user", "attachments", "parentActor:user"});
// The closed set of accepted types, compared exactly and with case, so "Comment" is refused.
const char *const kTypes[] = {"view", "comment", "rating", "sign",
                              "done", "ds",      "reject", "freeze"};

// Reads an optional list of integers. A missing key gives an empty list, but a key that is present
// must hold an array, so an explicit null is refused. The element test goes by JSON type, not by
// value: 3 passes, while 3.0 and "3" are refused.
QList<qint64> intList(const Json &p, const char *key)
{
    QList<qint64> out;
    if (!p.contains(key))
        return out;
    if (!p[key].is_array())
        refuse(QStringLiteral("invalidParams"),
               QString::fromLatin1(key) + QStringLiteral(" must be a list"));
    for (const Json &v : p[key]) {
        if (!v.is_number_integer())
            refuse(QStringLiteral("invalidParams"),
                   QString::fromLatin1(key) + QStringLiteral(" must hold integers"));
        out.append(v.get<qint64>());
    }
    return out;
}

// Attachments named by a caller must be files that this user uploaded to this workspace.
void requireOwnAttachments(CallContext &ctx, const QString &accId, const QList<qint64> &ids)
{
    for (qint64 id : ids) {
        // One query covers three cases: no such file, a file of another workspace, and a file of
        // another user. All get the same notFound answer, so the caller can't tell them apart.
        // Callers run this over the whole list before they write any link, so one bad id leaves no
        // files half attached.
        if (!ctx.store.scalar(
                QStringLiteral("SELECT 1 FROM attachments WHERE id = ? AND acc_id = ? "
                               "AND owner_id = ?"),
                {id, accId, ctx.userId}))
            refuse(QStringLiteral("notFound"),
                   QStringLiteral("Attachment not found: ") + QString::number(id));
    }
}

// Gives JSON null both for a missing key and for an explicit null; callers test is_null() to tell
// "not given" from an empty object, which is returned as it is.
Json optionalObject(const Json &p, const char *key)
{
    if (!p.contains(key) || p[key].is_null())
        return nullptr;
    if (!p[key].is_object())
        refuse(QStringLiteral("invalidParams"),
               QString::fromLatin1(key) + QStringLiteral(" must be an object"));
    return p[key];
}

// Everyone on the thread gets the entry; the others also get the visible
// notification, with delivery hints that follow their mute of the actor.
void pushNewReaction(CallContext &ctx, const QString &accId, const QString &rootId,
                     const Json &full)
{
    // An actor counts as a chat when its document has a non-empty data.chatType. A missing row or
    // a missing field turns into an empty string and so means an ordinary actor. The result only
    // picks the action a click on the notification leads to.
    const bool isChat =
        !ctx.store
             .scalar(QStringLiteral("SELECT json_extract(doc, '$.data.chatType') FROM "
                                    "actors WHERE id = ?"),
                     {rootId})
             .value_or(QVariant())
             .toString()
             .isEmpty();
    const Json author = full.value("user", Json::object());
    for (qint64 user : actorUserIds(ctx.store, rootId)) {
        // The frame is built anew for each user, because the notification and the mute flags
        // differ by recipient. Built once outside the loop, one user's hints would travel on to
        // the next.
        Json frame{{"type", "createReaction"}, {"payload", {{"model", full}}}};
        if (user != ctx.userId && full["data"].value("type", std::string()) == "comment") {
            // The presence of a row is the mute, whatever it holds. A muted user still gets the
            // frame and the notification; only mobPush and sound turn false.
            const bool muted =
                ctx.store
                    .scalar(QStringLiteral("SELECT 1 FROM notify_settings WHERE user_id = "
                                           "? AND type = 'actor' AND obj_id = ?"),
                            {user, rootId})
                    .has_value();
            frame["notification"] = {
                {"title", author.value("nick", Json("User"))},
                {"body", full.value("description", Json(""))},
                {"image",
                 QString(ctx.site + QStringLiteral("/api/1.0/avatars/") + accId + QLatin1Char('/') +
                         QString::number(ctx.userId) + QStringLiteral("/52x52"))
                     .toStdString()},
                {"data",
                 {{"actorId", rootId.toStdString()},
                  {"accId", accId.toStdString()},
                  {"action", isChat ? "openChat" : "openActor"}}}};
            frame["notifySettings"] = {{"mobPush", !muted}, {"sound", !muted}};
        }
        ctx.server.pushToUsers({user}, frame);
    }
}

// Stores one reaction and tells the thread about it. The order matters: the row and its file links
// must exist before the record is read back for the push, and the AI answer starts last, when the
// prompt is already stored and sent. The reply is the new record with the relations the caller
// asked for.
Json reactionCreate(CallContext &ctx, const Json &p)
{
    const QString accId = paramId(p, "accId");
    const QString rootId = paramId(p, "rootActorId");
    const Json privs = requireActorAccess(ctx, accId, rootId);
    const QString type = paramText(p, "type");
    bool known = false;
    for (const char *t : kTypes)
        known = known || type == QLatin1String(t);
    if (!known)
        refuse(QStringLiteral("invalidParams"), QStringLiteral("unknown reaction type ") + type);
    // Three types need a privilege of their own on top of access to the thread: sign needs "sign",
    // done needs "execute" and freeze needs "modify". A privilege missing from the object counts
    // as false.
    if ((type == QLatin1String("sign") && !privs.value("sign", false)) ||
        (type == QLatin1String("done") && !privs.value("execute", false)) ||
        (type == QLatin1String("freeze") && !privs.value("modify", false)))
        refuse(QStringLiteral("accessDenied"), QStringLiteral("Not allowed to ") + type);
    const QString description = paramTextOr(p, "description", {});
    if (description.size() > 100000)
        refuse(QStringLiteral("invalidParams"), QStringLiteral("description too long"));
    const QString parentId = paramTextOr(p, "parentId", {});
    // An empty parentId means a top-level reaction. Otherwise the parent must belong to the same
    // root actor, so a reply can't hang under a message of another thread.
    if (!parentId.isEmpty() &&
        !ctx.store.scalar(
            QStringLiteral("SELECT 1 FROM reactions WHERE id = ? AND root_actor_id = ?"),
            {parentId, rootId}))
        refuse(QStringLiteral("notFound"), QStringLiteral("Parent reaction not found"));
    const QList<qint64> attachments = intList(p, "attachmentIds");
    requireOwnAttachments(ctx, accId, attachments);
    // Types other than comment and rating also get a row in acts, and an insert that does not go
    // through is reported to the caller as a duplicate. Comments and ratings skip the table, so it
    // sets no limit on how many a user posts.
    if (type != QLatin1String("comment") && type != QLatin1String("rating") &&
        !ctx.store
             .exec(QStringLiteral("INSERT INTO acts (actor_id, user_id, type) VALUES (?, ?, ?)"),
                   {rootId, ctx.userId, type})
             .isActive())
        refuse(QStringLiteral("notAllowed"), QStringLiteral("duplicate reaction ") + type);
    Json data = optionalObject(p, "data");
    if (data.is_null())
        data = Json::object();
    // A request id names one message: a repeated create (a retry after a lost
    // answer) answers the message made the first time.
    if (data.contains("rid") && data["rid"].is_string() &&
        !data["rid"].get<std::string>().empty()) {
        // The lookup is bound to this thread and this user, so the same rid sent by someone else,
        // or in another thread, names a different message. A match returns before the insert and
        // the pushes below, so members are not told of the message twice.
        if (const auto existing = ctx.store.scalar(
                QStringLiteral("SELECT id FROM reactions WHERE root_actor_id = ? AND user_id = ? "
                               "AND json_extract(doc, '$.data.rid') = ?"),
                {rootId, ctx.userId, QString::fromStdString(data["rid"].get<std::string>())}))
            return reactionRecord(ctx.store, existing->toString(), p.value("with", Json::array()));
    }
    // Written after the caller's data has been taken over, so a "type" inside it can't differ from
    // the checked one. This is the value pushNewReaction looks at when it decides on a visible
    // notification.
    data["type"] = type.toStdString();
    Json doc{{"description", description.toStdString()}, {"data", data}};
    // Optional parts are left out of the document when not given, rather than stored as null.
    for (const char *key : {"metaInfo", "extra"}) {
        const Json value = optionalObject(p, key);
        if (!value.is_null())
            doc[key] = value;
    }
    const QString id = newId();
    // Taken once, so created_at, updated_at and the thread's own updated_at further down carry the
    // same second.
    const qint64 now = nowSeconds();
    ctx.store.exec(
        QStringLiteral("INSERT INTO reactions (id, acc_id, root_actor_id, user_id, "
                       "parent_id, created_at, updated_at, doc) VALUES (?, ?, ?, ?, ?, ?, "
                       "?, ?)"),
        {id, accId, rootId, ctx.userId, parentId, now, now, DevStore::dump(doc)});
    for (qint64 a : attachments) {
        ctx.store.exec(QStringLiteral("INSERT INTO reaction_attachments VALUES (?, ?)"), {id, a});
        // The file is linked to the thread as well as to the message, since attachmentList reads
        // only actor_attachments. OR IGNORE lets a file that is already on the thread be used
        // again in a message.
        ctx.store.exec(QStringLiteral("INSERT OR IGNORE INTO actor_attachments VALUES (?, ?)"),
                       {rootId, a});
    }
    // Only a comment moves the thread's update time; a view or a signature leaves it as it was.
    if (type == QLatin1String("comment"))
        ctx.store.exec(QStringLiteral("UPDATE actors SET updated_at = ? WHERE id = ?"),
                       {now, rootId});
    // Read back from the store after the attachment links are in place; read earlier, the pushed
    // record would lack its files.
    const Json full = reactionRecord(ctx.store, id, kReactionWith);
    pushNewReaction(ctx, accId, rootId, full);
    // These four types also go through notifyUsers. The others, such as view or rating, reach the
    // members only as the frame pushed above.
    if (type == QLatin1String("comment") || type == QLatin1String("sign") ||
        type == QLatin1String("done") || type == QLatin1String("reject"))
        notifyUsers(ctx, accId, rootId, actorUserIds(ctx.store, rootId), type, description,
                    Json{{"reactionId", full["id"]}});
    // The flag must be the JSON value true: 1 or "true" compares unequal and starts nothing. A
    // reaction without "extra" falls back to an empty object here and takes the same way out.
    const Json extra = doc.value("extra", Json::object());
    if (type == QLatin1String("comment") && extra.is_object() &&
        extra.value("mcp", Json(false)) == Json(true))
        ctx.server.aiAnswers().start(accId, rootId, id);
    return reactionRecord(ctx.store, id, p.value("with", Json::array()));
}

// Returns one page of a thread's reactions, with the latest time up to which somebody else has
// read it.
Json reactionList(CallContext &ctx, const Json &p)
{
    const QString accId = paramId(p, "accId");
    const QString rootId = paramId(p, "rootActorId");
    requireActorAccess(ctx, accId, rootId);
    const qint64 limit = pageLimit(p, 30);
    const qint64 offset = pageOffset(p);
    // Anything but "asc", in whatever case, means newest first, so an unknown order value is not
    // an error.
    const bool asc =
        paramTextOr(p, "orderValue", QStringLiteral("DESC")).toUpper() == QLatin1String("ASC");
    // created_at is filled from a clock in whole seconds, so several messages can share a value.
    // The rowid breaks the tie in insertion order; without it, neighbouring pages could repeat or
    // skip a message.
    QSqlQuery q = ctx.store.exec(
        QStringLiteral("SELECT id FROM reactions WHERE root_actor_id = ? ORDER BY created_at ") +
            (asc ? QStringLiteral("ASC, rowid ASC") : QStringLiteral("DESC, rowid DESC")) +
            QStringLiteral(" LIMIT ? OFFSET ?"),
        {rootId, limit, offset});
    QStringList ids;
    // The ids are drained first and the records built afterwards, so no record lookups run while
    // this query is still being stepped.
    while (q.next())
        ids.append(q.value(0).toString());
    Json list = Json::array();
    const Json with = p.value("with", Json::array());
    for (const QString &id : std::as_const(ids))
        list.push_back(reactionRecord(ctx.store, id, with));
    // The caller's own mark is left out, as it says nothing about whether others have read the
    // messages. With no other reader MAX yields NULL, which ends up as 0.
    const qint64 readTime =
        ctx.store
            .scalar(QStringLiteral(
                        "SELECT MAX(read_time) FROM reads WHERE actor_id = ? AND user_id != ?"),
                    {rootId, ctx.userId})
            .value_or(0)
            .toLongLong();
    return Json{{"list", list}, {"offset", offset}, {"readTime", readTime}};
}

// The common gate for update and delete: the caller must have access to the thread, the reaction
// must exist in that very thread, and the caller must have written it. Returns the reaction's id,
// which arrives under the name "actorId", and sets *rootOut only once all checks have passed.
QString ownReaction(CallContext &ctx, const Json &p, QString *rootOut)
{
    const QString accId = paramId(p, "accId");
    const QString rootId = paramId(p, "rootActorId");
    requireActorAccess(ctx, accId, rootId);
    const QString id = paramId(p, "actorId");
    const auto author = ctx.store.scalar(
        QStringLiteral("SELECT user_id FROM reactions WHERE id = ? AND root_actor_id = ?"),
        {id, rootId});
    if (!author)
        refuse(QStringLiteral("notFound"), QStringLiteral("Reaction not found"));
    if (author->toLongLong() != ctx.userId)
        refuse(QStringLiteral("accessDenied"),
               QStringLiteral("Only the author may change a reaction"));
    *rootOut = rootId;
    return id;
}

Json reactionUpdate(CallContext &ctx, const Json &p)
{
    QString rootId;
    const QString id = ownReaction(ctx, p, &rootId);
    const QString description = paramText(p, "description");
    if (description.size() > 100000)
        refuse(QStringLiteral("invalidParams"), QStringLiteral("description too long"));
    // json_set replaces the one field inside the document, so data, metaInfo and extra survive an
    // edit. Writing a fresh document here would lose the rid and the type.
    ctx.store.exec(QStringLiteral("UPDATE reactions SET doc = json_set(doc, '$.description', ?), "
                                  "updated_at = ? WHERE id = ?"),
                   {description, nowSeconds(), id});
    const Json full = reactionRecord(ctx.store, id, kReactionWith);
    ctx.server.pushToUsers(actorUserIds(ctx.store, rootId),
                           Json{{"type", "updateReaction"}, {"payload", {{"model", full}}}});
    return reactionRecord(ctx.store, id, p.value("with", Json::array()));
}

Json reactionDelete(CallContext &ctx, const Json &p)
{
    QString rootId;
    const QString id = ownReaction(ctx, p, &rootId);
    // Loaded before the rows go, because the members are sent the deleted record and it can't be
    // read afterwards.
    const Json model = reactionRecord(ctx.store, id, Json::array({"user"}));
    ctx.store.exec(QStringLiteral("DELETE FROM reactions WHERE id = ?"), {id});
    // Only the link to the message is removed here. The link in actor_attachments is not touched
    // by this method, so the file can still be listed for the thread.
    ctx.store.exec(QStringLiteral("DELETE FROM reaction_attachments WHERE reaction_id = ?"), {id});
    ctx.server.pushToUsers(actorUserIds(ctx.store, rootId),
                           Json{{"type", "deleteReaction"}, {"payload", {{"model", model}}}});
    return Json::object();
}

Json readUpdate(CallContext &ctx, const Json &p)
{
    const QString accId = paramId(p, "accId");
    const QString rootId = paramId(p, "rootActorId");
    requireActorAccess(ctx, accId, rootId);
    const qint64 count = paramInt(p, "count");
    const qint64 time = paramInt(p, "time");
    if (count < 0 || time < 0)
        refuse(QStringLiteral("invalidParams"),
               QStringLiteral("count and time must not be negative"));
    // The stored mark only moves forward. With 500 stored, a late request carrying 300 leaves 500,
    // and one carrying 700 raises it to 700. The first request for a pair of actor and user
    // inserts the row.
    ctx.store.exec(
        QStringLiteral("INSERT INTO reads (actor_id, user_id, read_time) VALUES (?, ?, ?) "
                       "ON CONFLICT (actor_id, user_id) DO UPDATE SET read_time = "
                       "MAX(read_time, excluded.read_time)"),
        {rootId, ctx.userId, time});
    // Asked for after the upsert, so the number reflects the new mark; it comes from the store and
    // not from the caller's count.
    const Json unread = actorRecord(ctx.store, rootId, ctx.userId,
                                    Json::array({"unreadReactions"}))["unreadReactions"];
    QList<qint64> users = actorUserIds(ctx.store, rootId);
    ctx.server.pushToUsers(users, Json{{"type", "readReaction"},
                                       {"payload",
                                        {{"model",
                                          {{"readTime", time},
                                           {"accId", accId.toStdString()},
                                           {"unreadReactions", unread},
                                           {"rootActorId", rootId.toStdString()}}},
                                         {"userId", ctx.userId}}}});
    return Json::object();
}

// Files added to one message of a thread: only its author may, and the
// thread's members are told with "createAttachments" naming the message.
Json attachToMessage(CallContext &ctx, const QString &accId, const QString &messageId,
                     const QString &rootId, const Json &p)
{
    requireActorAccess(ctx, accId, rootId);
    const auto author =
        ctx.store.scalar(QStringLiteral("SELECT user_id FROM reactions WHERE id = ?"), {messageId});
    // A message that does not exist gets the same refusal as one written by somebody else.
    if (!author || author->toLongLong() != ctx.userId)
        refuse(QStringLiteral("accessDenied"),
               QStringLiteral("Only the author may add files to a message"));
    const QList<qint64> ids = intList(p, "attachmentIds");
    requireOwnAttachments(ctx, accId, ids);
    for (qint64 id : ids) {
        // The link is looked up before it is inserted, so sending the same file again, or naming
        // it twice in one call, adds no second row to the message.
        if (!ctx.store.scalar(QStringLiteral("SELECT 1 FROM reaction_attachments WHERE "
                                             "reaction_id = ? AND attachment_id = ?"),
                              {messageId, id}))
            ctx.store.exec(QStringLiteral("INSERT INTO reaction_attachments VALUES (?, ?)"),
                           {messageId, id});
        ctx.store.exec(QStringLiteral("INSERT OR IGNORE INTO actor_attachments VALUES (?, ?)"),
                       {rootId, id});
    }
    // Reloaded from the store, so the frame carries all files of the message and not just those
    // added by this call.
    const Json model = reactionRecord(ctx.store, messageId, Json::array({"attachments"}));
    ctx.server.pushToUsers(actorUserIds(ctx.store, rootId),
                           Json{{"type", "createAttachments"},
                                {"payload",
                                 {{"actorId", messageId.toStdString()},
                                  {"attachments", model.value("attachments", Json::array())}}}});
    return Json::object();
}

// Serves both attach and detach, told apart by `add`. When adding, actorId may also name a
// message, and the call is then handed over to attachToMessage with its stricter rule about the
// author. When detaching, the id is taken as an actor's straight away.
Json attach(CallContext &ctx, const Json &p, bool add)
{
    const QString accId = paramId(p, "accId");
    const QString actorId = paramId(p, "actorId");
    if (add) {
        const auto root = ctx.store.scalar(
            QStringLiteral("SELECT root_actor_id FROM reactions WHERE id = ? AND acc_id = ?"),
            {actorId, accId});
        if (root)
            return attachToMessage(ctx, accId, actorId, root->toString(), p);
    }
    requireActorAccess(ctx, accId, actorId, !add);
    // Ownership of the files is asked for only when adding; removing a link rests on the access
    // check above, which gets a different last argument in that case.
    const QList<qint64> ids = intList(p, "attachmentIds");
    if (add)
        requireOwnAttachments(ctx, accId, ids);
    Json list = Json::array();
    for (qint64 id : ids) {
        if (add) {
            // Adding a file that is already there changes nothing, yet it is still put in the list
            // and so in the frame. Only this branch fills the list, and only adding pushes a
            // frame.
            ctx.store.exec(QStringLiteral("INSERT OR IGNORE INTO actor_attachments VALUES (?, ?)"),
                           {actorId, id});
            list.push_back(attachmentById(ctx.store, id));
        } else {
            ctx.store.exec(QStringLiteral("DELETE FROM actor_attachments WHERE actor_id = ? AND "
                                          "attachment_id = ?"),
                           {actorId, id});
        }
    }
    if (add)
        ctx.server.pushToUsers(
            actorUserIds(ctx.store, actorId),
            Json{{"type", "createAttachments"},
                 {"payload", {{"actorId", actorId.toStdString()}, {"attachments", list}}}});
    return Json::object();
}

Json attachmentUpdate(CallContext &ctx, const Json &p)
{
    const QString accId = paramId(p, "accId");
    requireMember(ctx, accId);
    const qint64 id = paramInt(p, "attachmentId");
    // Trimmed before it is measured, so a title of nothing but spaces is refused as empty, and
    // spaces around a name do not count towards the 255.
    const QString title = paramText(p, "title").trimmed();
    if (title.isEmpty() || title.size() > 255)
        refuse(QStringLiteral("invalidParams"),
               QStringLiteral("title must be 1 to 255 characters"));
    const auto owner = ctx.store.scalar(
        QStringLiteral("SELECT owner_id FROM attachments WHERE id = ? AND acc_id = ?"),
        {id, accId});
    if (!owner)
        refuse(QStringLiteral("notFound"), QStringLiteral("Attachment not found"));
    if (owner->toLongLong() != ctx.userId)
        refuse(QStringLiteral("accessDenied"),
               QStringLiteral("Only the uploader may rename a file"));
    // Changes the title alone; the stored file_name stays the same, so a rename does not move the
    // file.
    ctx.store.exec(QStringLiteral("UPDATE attachments SET title = ? WHERE id = ?"), {title, id});
    return Json::object();
}

Json attachmentList(CallContext &ctx, const Json &p)
{
    const QString accId = paramId(p, "accId");
    const QString actorId = paramId(p, "actorId");
    requireActorAccess(ctx, accId, actorId);
    const qint64 limit = pageLimit(p, 30);
    const qint64 offset = pageOffset(p);
    // attachmentRecord takes the row straight from this query, so the selected columns and their
    // order must stay in step with it. The join drops links whose attachment row is gone, and the
    // id breaks ties in created_at to keep pages stable.
    QSqlQuery q = ctx.store.exec(
        QStringLiteral(
            "SELECT a.id, a.title, a.type, a.size, a.bucket, a.file_name, a.created_at FROM "
            "actor_attachments x JOIN attachments a ON a.id = x.attachment_id WHERE "
            "x.actor_id = ? ORDER BY a.created_at DESC, a.id DESC LIMIT ? OFFSET ?"),
        {actorId, limit, offset});
    Json list = Json::array();
    while (q.next())
        list.push_back(attachmentRecord(q));
    return Json{{"list", list}};
}

Json aiCancel(CallContext &ctx, const Json &p)
{
    const QString accId = paramId(p, "accId");
    const QString rootId = paramId(p, "rootActorId");
    requireActorAccess(ctx, accId, rootId);
    const QString reactionId = paramId(p, "reactionId");
    // Ties the reaction to the thread whose access was just checked; without it, the id of a
    // message elsewhere could be used to stop its answer.
    if (!ctx.store.scalar(
            QStringLiteral("SELECT 1 FROM reactions WHERE id = ? AND root_actor_id = ?"),
            {reactionId, rootId}))
        refuse(QStringLiteral("notFound"), QStringLiteral("No AI task for this reaction"));
    // A prompt with a running answer has it stopped and marked canceled.
    const QString answer = ctx.server.aiAnswers().cancel(reactionId);
    // The reply has the same form whether or not an answer was running. When cancel() gives back
    // no id, replyReactionId falls back to the prompt's own.
    return Json{{"status", "canceled"},
                {"cancelRequested", true},
                {"canCancel", false},
                {"replyReactionId", (answer.isEmpty() ? reactionId : answer).toStdString()}};
}
} // namespace

// Puts the handlers under the method names that clients call. Attach and detach are small lambdas
// because they share one function and differ only in the flag.
void registerReactionMethods(RpcTable &t)
{
    t["reaction/create"] = {reactionCreate};
    t["reaction/list"] = {reactionList};
    t["reaction/update"] = {reactionUpdate};
    t["reaction/delete"] = {reactionDelete};
    t["reaction/read/update"] = {readUpdate};
    t["attachment/attach"] = {[](CallContext &c, const Json &p) { return attach(c, p, true); }};
    t["attachment/detach"] = {[](CallContext &c, const Json &p) { return attach(c, p, false); }};
    t["attachment/update"] = {attachmentUpdate};
    t["attachment/by-actor/list"] = {attachmentList};
    t["ai/task/cancel"] = {aiCancel};
}

} // namespace zeldev
