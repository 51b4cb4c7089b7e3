/*
 * Serves a user's own notifications and the settings for them, one workspace at a time except for
 * the overall unread count. Every query is bound to the calling user, so no handler reads or
 * changes another user's rows. Reading and clearing both go through markRead, which also pushes
 * the outcome to the same user so that their other clients can follow. Settings are kept as
 * exceptions: a row in notify_settings or channels_off records what was changed, and deleting it
 * brings back the default.
 */
#include "dev_server.h"
#include "records.h"
#include "rpc_context.h"

namespace zeldev {

namespace {
// The kinds kindOf accepts without an object. "actor" is not among them because it also needs an
// objId and has a branch of its own there.
const char *const kKinds[] = {"global",          "globalCalls", "globalEvents",
                              "globalEventsExe", "globalChats", "globalActors"};
const char *const kChannels[] = {"email", "mobPush"};

// A read_at of 0 means unread. The list, the totals and markRead all count here, so their numbers
// follow the same rule.
qint64 unreadOf(CallContext &ctx, const QString &accId)
{
    return ctx.store
        .scalar(
            QStringLiteral("SELECT COUNT(*) FROM notifications WHERE user_id = ? AND acc_id = ? "
                           "AND read_at = 0"),
            {ctx.userId, accId})
        .value_or(0)
        .toLongLong();
}

// The column decides, not the document, because markRead updates read_at alone. A 0 becomes null
// for the client, and a positive time is passed on as it is.
Json entryOf(QSqlQuery &q) // columns: doc, read_at
{
    Json entry = DevStore::parse(q.value(0));
    const qint64 readAt = q.value(1).toLongLong();
    entry["readAt"] = readAt > 0 ? Json(readAt) : Json(nullptr);
    return entry;
}

Json list(CallContext &ctx, const Json &p)
{
    const QString accId = paramId(p, "accId");
    requireMember(ctx, accId);
    const qint64 limit = pageLimit(p, 30);
    const qint64 offset = pageOffset(p);
    // Newest first. The rowid settles the order of entries with the same created_at, so that they
    // do not change places between pages.
    QSqlQuery q = ctx.store.exec(
        QStringLiteral("SELECT doc, read_at FROM notifications WHERE user_id = ? AND acc_id = ? "
                       "ORDER BY created_at DESC, rowid DESC LIMIT ? OFFSET ?"),
        {ctx.userId, accId, limit, offset});
    Json entries = Json::array();
    while (q.next())
        entries.push_back(entryOf(q));
    // The unread number covers the whole workspace, not just the page returned.
    return Json{{"list", entries}, {"unread", unreadOf(ctx, accId)}};
}

// A workspace with nothing unread is listed too: with 2 unread in one and 0 in another, the total
// is 2 and byAcc has two entries.
Json unread(CallContext &ctx, const Json &)
{
    Json byAcc = Json::array();
    qint64 total = 0;
    QSqlQuery q = ctx.store.exec(
        QStringLiteral("SELECT acc_id FROM members WHERE user_id = ? ORDER BY acc_id"),
        {ctx.userId});
    // The ids are read to the end first, so the counting queries do not run while this one is
    // still being stepped through.
    QStringList accs;
    while (q.next())
        accs.append(q.value(0).toString());
    for (const QString &acc : std::as_const(accs)) {
        const qint64 n = unreadOf(ctx, acc);
        total += n;
        byAcc.push_back(Json{{"accId", acc.toStdString()}, {"unread", n}});
    }
    return Json{{"byAcc", byAcc}, {"total", total}};
}

// Handles three cases: mark everything read, mark one actor's entries read, or delete everything.
// Clearing is not offered for a single actor.
Json markRead(CallContext &ctx, const Json &p, bool clear)
{
    const QString accId = paramId(p, "accId");
    requireMember(ctx, accId);
    const bool all = paramBoolOr(p, "all", false);
    QString actorId;
    if (!all) {
        if (clear)
            refuse(QStringLiteral("invalidParams"), QStringLiteral("clear needs all"));
        actorId = paramId(p, "actorId");
    }
    // One condition serves both the select and the write, so the ids reported are those of the
    // rows changed. The actor placeholder and its bind are added under the same test and must stay
    // in step.
    const QString where = QStringLiteral(" WHERE user_id = ? AND acc_id = ?") +
                          (all ? QString() : QStringLiteral(" AND actor_id = ?"));
    QVariantList binds{ctx.userId, accId};
    if (!all)
        binds.append(actorId);
    // Must run before the write: afterwards the cleared rows are gone, and the rows marked read no
    // longer match read_at = 0.
    QSqlQuery ids = ctx.store.exec(QStringLiteral("SELECT id FROM notifications") + where +
                                       (clear ? QString() : QStringLiteral(" AND read_at = 0")),
                                   binds);
    Json idList = Json::array();
    while (ids.next())
        idList.push_back(ids.value(0).toString().toStdString());
    // Taken once, so the time in the event equals the time stored in the rows.
    const qint64 now = nowSeconds();
    if (clear) {
        ctx.store.exec(QStringLiteral("DELETE FROM notifications") + where, binds);
    } else {
        // The placeholder in SET comes before those in WHERE, so the time must be bound first:
        // now, user, workspace and then the actor, if there is one.
        QVariantList updateBinds{now};
        updateBinds.append(binds);
        // Rows that are already read are left out, so they keep the time they were first read.
        ctx.store.exec(QStringLiteral("UPDATE notifications SET read_at = ?") + where +
                           QStringLiteral(" AND read_at = 0"),
                       updateBinds);
    }
    // Counted after the write, since both the event and the reply report what is still unread.
    const qint64 left = unreadOf(ctx, accId);
    Json payload{{"accId", accId.toStdString()},
                 {"ids", idList},
                 {"actorId", all ? Json(nullptr) : Json(actorId.toStdString())},
                 {"all", all}};
    payload["unread"] = left;
    if (!clear) {
        payload["readAt"] = now;
    } else {
        // What is left of the workspace's notifications: a workspace cleared
        // completely drops out of the other workspaces a client shows.
        QSqlQuery rest = ctx.store.exec(
            QStringLiteral("SELECT COUNT(*) FROM notifications WHERE user_id = ? AND acc_id = ?"),
            {ctx.userId, accId});
        payload["entries"] = rest.next() ? rest.value(0).toLongLong() : 0;
    }
    ctx.server.pushToUsers(
        {ctx.userId},
        Json{{"type", clear ? "notificationCleared" : "notificationRead"}, {"payload", payload}});
    // Here entries is the number of rows this call changed, while in the cleared event it is the
    // number left. Clearing 5 notifications gives 5 in the reply and 0 in the event.
    return Json{{"unread", left}, {"entries", idList.size()}};
}

// Returns the settings grouped by kind, each kind with a list. Settings for single actors are left
// out of the reply.
Json settingsGet(CallContext &ctx, const Json &p)
{
    const QString accId = paramId(p, "accId");
    requireMember(ctx, accId);
    Json mutes = Json::object();
    QSqlQuery q = ctx.store.exec(
        QStringLiteral("SELECT type, snooze, created_at FROM notify_settings WHERE acc_id = ? AND "
                       "user_id = ? AND type != 'actor' ORDER BY rowid"),
        {accId, ctx.userId});
    // Indexing with a new kind creates a null, which push_back turns into an array, so no list has
    // to be set up first.
    while (q.next())
        mutes[q.value(0).toString().toStdString()].push_back(
            Json{{"createdAt", q.value(2).toLongLong()}, {"snooze", q.value(1).toLongLong()}});
    Json channels = Json::object();
    QSqlQuery c = ctx.store.exec(
        QStringLiteral("SELECT channel FROM channels_off WHERE acc_id = ? AND user_id = ?"),
        {accId, ctx.userId});
    // A key here means the channel is switched off, despite the value true; channels that are on
    // do not appear.
    while (c.next())
        channels[c.value(0).toString().toStdString()] = true;
    return Json{{"notificationSettings", mutes}, {"channelSettings", {{"data", channels}}}};
}

// Writes objId only for "actor" and leaves it untouched for the global kinds. There is no return
// after the last refuse, so the function relies on refuse not coming back.
QString kindOf(const Json &p, QString *objId)
{
    const QString type = paramText(p, "type");
    if (type == QLatin1String("actor")) {
        *objId = paramId(p, "objId");
        return type;
    }
    for (const char *k : kKinds) {
        if (type == QLatin1String(k))
            return type;
    }
    refuse(QStringLiteral("invalidParams"), QStringLiteral("unknown notification kind ") + type);
}

Json settingsCreate(CallContext &ctx, const Json &p)
{
    const QString accId = paramId(p, "accId");
    requireMember(ctx, accId);
    QString objId;
    const QString type = kindOf(p, &objId);
    if (type == QLatin1String("actor"))
        requireActorAccess(ctx, accId, objId);
    const qint64 snooze = paramIntOr(p, "snooze", 0);
    if (snooze < 0)
        refuse(QStringLiteral("invalidParams"), QStringLiteral("snooze must not be negative"));
    // Muting the same actor again replaces its row, so the new snooze and a fresh created_at take
    // effect.
    ctx.store.exec(
        QStringLiteral("DELETE FROM notify_settings WHERE acc_id = ? AND user_id = ? AND "
                       "type = ? AND obj_id = ?"),
        {accId, ctx.userId, type, objId});
    ctx.store.exec(QStringLiteral("INSERT INTO notify_settings (acc_id, user_id, type, obj_id, "
                                  "snooze, created_at) VALUES (?, ?, ?, ?, ?, ?)"),
                   {accId, ctx.userId, type, objId, snooze, nowSeconds()});
    return Json::object();
}

// Unlike settingsCreate this does not ask for access to the actor, so a user who has lost it can
// still remove the setting. Deleting a setting that does not exist succeeds as well.
Json settingsDelete(CallContext &ctx, const Json &p)
{
    const QString accId = paramId(p, "accId");
    requireMember(ctx, accId);
    QString objId;
    const QString type = kindOf(p, &objId);
    ctx.store.exec(
        QStringLiteral("DELETE FROM notify_settings WHERE acc_id = ? AND user_id = ? AND "
                       "type = ? AND obj_id = ?"),
        {accId, ctx.userId, type, objId});
    return Json::object();
}

// The table holds the channels that are off, so the flag works in reverse: enabling deletes a row
// and disabling adds one.
Json channelUpdate(CallContext &ctx, const Json &p)
{
    const QString accId = paramId(p, "accId");
    requireMember(ctx, accId);
    if (paramText(p, "type") != QLatin1String("notificationChannels"))
        refuse(QStringLiteral("invalidParams"),
               QStringLiteral("type must be notificationChannels"));
    const QString channel = paramText(p, "channel");
    bool known = false;
    for (const char *c : kChannels)
        known = known || channel == QLatin1String(c);
    if (!known)
        refuse(QStringLiteral("invalidParams"), QStringLiteral("unknown channel ") + channel);
    // There is no default: a missing flag or a value such as 1 is refused, so it cannot switch a
    // channel by accident.
    if (!p.contains("enable") || !p["enable"].is_boolean())
        refuse(QStringLiteral("invalidParams"), QStringLiteral("enable must be a boolean"));
    // Both directions can be repeated: deleting an absent row does nothing, and OR IGNORE lets an
    // existing one stand. The insert names no columns, so its values must follow the table's
    // column order.
    if (p["enable"].get<bool>())
        ctx.store.exec(
            QStringLiteral("DELETE FROM channels_off WHERE acc_id = ? AND user_id = ? AND "
                           "channel = ?"),
            {accId, ctx.userId, channel});
    else
        ctx.store.exec(QStringLiteral("INSERT OR IGNORE INTO channels_off VALUES (?, ?, ?)"),
                       {accId, ctx.userId, channel});
    return Json::object();
}
} // namespace

// Read and clear share markRead; the flag true stands for clear.
void registerNotificationMethods(RpcTable &t)
{
    t["notification/list"] = {list};
    t["notification/unread"] = {unread};
    t["notification/read"] = {[](CallContext &c, const Json &p) { return markRead(c, p, false); }};
    t["notification/clear"] = {[](CallContext &c, const Json &p) { return markRead(c, p, true); }};
    t["notification/settings/get"] = {settingsGet};
    t["notification/settings/create"] = {settingsCreate};
    t["notification/settings/delete"] = {settingsDelete};
    t["notification/settings/channel/update"] = {channelUpdate};
}

} // namespace zeldev
