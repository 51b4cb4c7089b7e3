/*
 * Serves the calls about links between actors, about who may use an actor, and about requests for
 * such access. The handlers share no state but the store's tables: edges holds the links, access
 * holds one user's rights on one actor, and invites holds open requests until they are confirmed
 * or cancelled. A handler that changes links or rights checks the caller, writes, and then pushes
 * an event to the users concerned. The order matters, because the access events are built from
 * what the store holds after the write.
 */
#include "dev_server.h"
#include "notification_entries.h"
#include "records.h"
#include "rpc_context.h"

namespace zeldev {

namespace {
// edge_type/get hands this id out and edge/create refuses every other one, so both must use the
// same constant.
constexpr qint64 kHierarchyEdgeType = 1;

// Replies, events and the graph all take a link's shape from here, so a client can treat the model
// of a createEdge event like an entry of graph/get.
Json edgeJson(const QString &id, const QString &source, const QString &target, qint64 type)
{
    return Json{{"id", id.toStdString()},
                {"source", source.toStdString()},
                {"target", target.toStdString()},
                {"edgeTypeId", type}};
}

// Gives JSON null, not a refusal, when no actor has the id. The LEFT JOIN keeps an actor whose
// form row is absent; its formTitle is then an empty string.
Json actorRef(CallContext &ctx, const QString &id)
{
    QSqlQuery q = ctx.store.exec(
        QStringLiteral("SELECT a.id, a.title, a.ref, a.form_id, a.doc, f.title FROM actors a LEFT "
                       "JOIN forms f ON f.id = a.form_id WHERE a.id = ?"),
        {id});
    if (!q.next())
        return nullptr;
    // Column 4 is the actor's document. The defaults below keep data, picture and color present in
    // the reply even when the document lacks them.
    const Json doc = DevStore::parse(q.value(4));
    return Json{{"id", q.value(0).toString().toStdString()},
                {"title", q.value(1).toString().toStdString()},
                {"formTitle", q.value(5).toString().toStdString()},
                {"data", doc.value("data", Json::object())},
                {"ref", q.value(2).toString().toStdString()},
                {"formId", q.value(3).toLongLong()},
                {"picture", doc.value("picture", Json(""))},
                {"color", doc.value("color", Json(""))}};
}

// Tests only that an access row exists, whatever rights it holds. It returns a yes or no instead
// of refusing, so that graphGet can leave out one neighbour and still answer.
bool canSee(CallContext &ctx, const QString &actorId)
{
    return ctx.store
        .scalar(QStringLiteral("SELECT 1 FROM access WHERE actor_id = ? AND user_id = ?"),
                {actorId, ctx.userId})
        .has_value();
}

// The name is optional and falls back to hierarchy, the one name accepted here; another name is
// refused as notFound.
Json edgeTypeGet(CallContext &ctx, const Json &p)
{
    requireMember(ctx, paramId(p, "accId"));
    const QString name = paramTextOr(p, "name", QStringLiteral("hierarchy"));
    if (name != QLatin1String("hierarchy"))
        refuse(QStringLiteral("notFound"), QStringLiteral("Edge type not found: ") + name);
    // A workspace made without the type answers without one.
    const auto doc = ctx.store.scalar(QStringLiteral("SELECT doc FROM workspaces WHERE id = ?"),
                                      {paramId(p, "accId")});
    // Only an explicit false hides the type: a document with "hierarchy": false answers {}, while
    // one without the key counts as true and gets the type. A workspace row that is not found also
    // gets the type.
    if (doc && DevStore::parse(*doc).value("hierarchy", Json(true)) == Json(false))
        return Json::object();
    return Json{{"id", kHierarchyEdgeType}, {"name", "hierarchy"}, {"isTree", true}};
}

// Every check comes before the insert, so a refused call leaves no row and sends no event.
Json edgeCreate(CallContext &ctx, const Json &p)
{
    const QString accId = paramId(p, "accId");
    const QString source = paramId(p, "source");
    const QString target = paramId(p, "target");
    const qint64 type = paramInt(p, "edgeTypeId");
    if (type != kHierarchyEdgeType)
        refuse(QStringLiteral("notFound"), QStringLiteral("Edge type not found"));
    // With both ends equal, graphGet would list the actor a second time as its own neighbour.
    if (source == target)
        refuse(QStringLiteral("invalidParams"), QStringLiteral("An actor cannot link to itself"));
    // The caller needs access to both ends, not just to the one the link starts from.
    requireActorAccess(ctx, accId, source);
    requireActorAccess(ctx, accId, target);
    const QString id = newId();
    ctx.store.exec(QStringLiteral("INSERT INTO edges (id, acc_id, source, target, edge_type_id) "
                                  "VALUES (?, ?, ?, ?, ?)"),
                   {id, accId, source, target, type});
    const Json edge = edgeJson(id, source, target, type);
    // The link shows up in the graph of either actor, so the users of both are told.
    QList<qint64> users = actorUserIds(ctx.store, source) + actorUserIds(ctx.store, target);
    ctx.server.pushToUsers(users, Json{{"type", "createEdge"}, {"payload", {{"model", edge}}}});
    return edge;
}

// The row is read before it is deleted, because the access check needs its source and the event
// needs both ends and the type.
Json edgeDelete(CallContext &ctx, const Json &p)
{
    const QString accId = paramId(p, "accId");
    const QString edgeId = paramId(p, "edgeId");
    requireMember(ctx, accId);
    // Matching the workspace along with the id makes an edge of another workspace look the same as
    // one that does not exist.
    QSqlQuery q = ctx.store.exec(
        QStringLiteral(
            "SELECT source, target, edge_type_id FROM edges WHERE id = ? AND acc_id = ?"),
        {edgeId, accId});
    if (!q.next())
        refuse(QStringLiteral("notFound"), QStringLiteral("Edge not found"));
    const QString source = q.value(0).toString();
    const QString target = q.value(1).toString();
    requireActorAccess(ctx, accId, source);
    ctx.store.exec(QStringLiteral("DELETE FROM edges WHERE id = ?"), {edgeId});
    QList<qint64> users = actorUserIds(ctx.store, source) + actorUserIds(ctx.store, target);
    ctx.server.pushToUsers(
        users,
        Json{{"type", "deleteEdge"},
             {"payload", {{"model", edgeJson(edgeId, source, target, q.value(2).toLongLong())}}}});
    return Json::object();
}

// Returns the actor and its direct neighbours, one step away in either direction. With links A to
// B and C to A, asking for A gives the nodes A, B, C and two edges. Links between B and C are not
// included.
Json graphGet(CallContext &ctx, const Json &p)
{
    const QString accId = paramId(p, "accId");
    const QString actorId = paramId(p, "actorId");
    requireActorAccess(ctx, accId, actorId);
    // The requested actor is the first node. After that one node is added per edge shown, so nodes
    // is one entry longer than edges.
    Json nodes = Json::array({actorRef(ctx, actorId)});
    Json edges = Json::array();
    QSqlQuery q = ctx.store.exec(
        QStringLiteral("SELECT id, source, target, edge_type_id FROM edges WHERE acc_id = ? AND "
                       "(source = ? OR target = ?) ORDER BY rowid"),
        {accId, actorId, actorId});
    while (q.next()) {
        // The actor may be at either end of the row; the neighbour is whichever end is not the
        // requested actor.
        const QString other =
            q.value(1).toString() == actorId ? q.value(2).toString() : q.value(1).toString();
        // The edge is dropped together with its node. Otherwise the reply would hold an edge to a
        // node it does not list, and would give away the id of an actor the caller has no access
        // to.
        if (!canSee(ctx, other))
            continue;
        edges.push_back(edgeJson(q.value(0).toString(), q.value(1).toString(),
                                 q.value(2).toString(), q.value(3).toLongLong()));
        nodes.push_back(actorRef(ctx, other));
    }
    return Json{{"nodes", nodes}, {"edges", edges}};
}

// Builds the rights anew with exactly five keys, so what is stored has a fixed shape whatever the
// client sent. For example {"view": true, "modify": 1, "other": true} becomes view true and the
// remaining four false, with "other" dropped.
Json privsFrom(const Json &value)
{
    if (!value.is_object())
        refuse(QStringLiteral("invalidParams"), QStringLiteral("privs must be an object"));
    Json privs = Json::object();
    // The is_boolean test must stay in front: value(k, false) converts to bool and throws when the
    // key holds another type, such as a number.
    for (const char *k : {"view", "modify", "remove", "sign", "execute"})
        privs[k] = value.value(k, Json(false)).is_boolean() && value.value(k, false);
    return privs;
}

// Takes no rights as an argument but reads them back from the store, so it must be called after
// the access row is written, or the event would carry the old rights.
void pushAccess(CallContext &ctx, const QString &actorId, qint64 user, const char *type)
{
    const Json with = Json::array({"user", "privs", "access"});
    ctx.server.pushToUsers({user}, Json{{"type", type},
                                        {"payload",
                                         {{"model", actorRecord(ctx.store, actorId, user, with)},
                                          {"privs", privsOf(ctx.store, actorId, user)},
                                          {"objType", "actor"}}}});
}

// Applies the actions in list order. Each one is checked only when its turn comes, after the
// earlier ones have been written and pushed.
Json share(CallContext &ctx, const Json &p)
{
    const QString accId = paramId(p, "accId");
    const QString actorId = paramId(p, "actorId");
    requireActorAccess(ctx, accId, actorId, true);
    if (!p.contains("actions") || !p["actions"].is_array())
        refuse(QStringLiteral("invalidParams"), QStringLiteral("actions must be a list"));
    // Read after the access check, because value() throws if no actor row is found. The owner
    // matters twice below: their access cannot be deleted, and they hear of changes made by
    // others.
    const qint64 owner =
        ctx.store.scalar(QStringLiteral("SELECT owner_id FROM actors WHERE id = ?"), {actorId})
            .value()
            .toLongLong();
    for (const Json &a : p["actions"]) {
        if (!a.is_object())
            refuse(QStringLiteral("invalidParams"),
                   QStringLiteral("each action must be an object"));
        const QString action = paramText(a, "action");
        const qint64 user = paramInt(a, "userId");
        // Rights can be given to or taken from members of the workspace only, so a user who is not
        // a member is refused for both actions.
        if (!ctx.store.scalar(
                QStringLiteral("SELECT 1 FROM members WHERE acc_id = ? AND user_id = ?"),
                {accId, user}))
            refuse(QStringLiteral("notFound"), QStringLiteral("User not in the workspace"));
        // "create" covers both granting access and changing it; the row's earlier existence
        // decides which event and which notification follow.
        if (action == QLatin1String("create")) {
            // Must be read before the write below, after which a row exists in either case.
            const bool existed =
                ctx.store
                    .scalar(
                        QStringLiteral("SELECT 1 FROM access WHERE actor_id = ? AND user_id = ?"),
                        {actorId, user})
                    .has_value();
            // The whole set of rights is replaced, not merged: a right left out of privs becomes
            // false even if the user had it. Leaving out privs altogether passes null to
            // privsFrom, which refuses before anything is written.
            ctx.store.exec(
                QStringLiteral("INSERT OR REPLACE INTO access (actor_id, user_id, privs) "
                               "VALUES (?, ?, ?)"),
                {actorId, user, DevStore::dump(privsFrom(a.value("privs", Json())))});
            pushAccess(ctx, actorId, user, existed ? "updateAccess" : "createAccess");
            // Say user 3 owns the actor and user 7 makes the call for user 9. If 9 had no access,
            // 9 gets the entry; if 9 already had access, owner 3 gets it instead. When the owner
            // makes the change, no entry is written for an update.
            if (!existed)
                notifyUsers(ctx, accId, actorId, {user}, accessEntryType(ctx, actorId));
            else if (owner != ctx.userId)
                notifyUsers(ctx, accId, actorId, {owner},
                            QStringLiteral("accessChangedOnOwnedActor"));
        } else if (action == QLatin1String("delete")) {
            // Checked before the delete, so the owner's row stays even when the owner is the
            // caller.
            if (user == owner)
                refuse(QStringLiteral("notAllowed"), QStringLiteral("The owner keeps access"));
            ctx.store.exec(QStringLiteral("DELETE FROM access WHERE actor_id = ? AND user_id = ?"),
                           {actorId, user});
            // Sent after the delete, so the record shows the access that remains. It goes to the
            // user who was removed, even if there was no row to delete.
            ctx.server.pushToUsers(
                {user},
                Json{{"type", "deleteAccess"},
                     {"payload",
                      {{"model", actorRecord(ctx.store, actorId, user, Json::array({"access"}))},
                       {"objType", "actor"}}}});
        } else {
            refuse(QStringLiteral("invalidParams"),
                   QStringLiteral("action must be create or delete"));
        }
    }
    // Read once all actions are done, so the caller sees their combined result.
    return Json{{"list", accessList(ctx.store, actorId)}};
}

// Membership is enough here, since whoever asks for access need not have any on the actor yet.
Json requestCreate(CallContext &ctx, const Json &p)
{
    const QString accId = paramId(p, "accId");
    const QString actorId = paramId(p, "actorId");
    requireMember(ctx, accId);
    const bool modify = paramBoolOr(p, "modify", false);
    const auto owner =
        ctx.store.scalar(QStringLiteral("SELECT owner_id FROM actors WHERE id = ? AND acc_id = ?"),
                         {actorId, accId});
    if (!owner)
        refuse(QStringLiteral("notFound"), QStringLiteral("Actor not found"));
    // Only the wish to modify is stored, as 1 or 0; requestResolve turns it into a full set of
    // rights later.
    ctx.store.exec(QStringLiteral("INSERT INTO invites (acc_id, obj_id, user_id, type, modify, "
                                  "created_at) VALUES (?, ?, ?, 'request', ?, ?)"),
                   {accId, actorId, ctx.userId, modify ? 1 : 0, nowSeconds()});
    const Json user = userRecord(ctx.store, ctx.userId);
    // Every editor of the actor may grant the request, so every editor hears of it.
    QList<qint64> editors;
    // json_extract yields 1 for a JSON true, hence the comparison with a number.
    QSqlQuery e =
        ctx.store.exec(QStringLiteral("SELECT user_id FROM access WHERE actor_id = ? AND "
                                      "json_extract(privs, '$.modify') = 1 ORDER BY user_id"),
                       {actorId});
    while (e.next())
        editors.append(e.value(0).toLongLong());
    // The owner is told even without a matching access row, and the test keeps them from being
    // listed twice.
    if (!editors.contains(owner->toLongLong()))
        editors.append(owner->toLongLong());
    ctx.server.pushToUsers(
        editors,
        Json{{"type", "createRequestAccess"},
             {"payload", {{"model", {{"id", actorId.toStdString()}}}}},
             {"notification",
              {{"title", "Access request"},
               {"body", user.value("nick", Json("User"))},
               {"image", ""},
               {"data",
                {{"actorId", actorId.toStdString()},
                 {"accId", accId.toStdString()},
                 {"action", "createRequestAccess"}}}}}});
    return Json::object();
}

// Ends a request either way: confirm grants the access first, cancel only removes the request.
Json requestResolve(CallContext &ctx, const Json &p, bool confirm)
{
    const QString accId = paramId(p, "accId");
    const qint64 inviteId = paramInt(p, "inviteId");
    QSqlQuery q = ctx.store.exec(
        QStringLiteral("SELECT obj_id, user_id, modify FROM invites WHERE id = ? AND acc_id = ?"),
        {inviteId, accId});
    if (!q.next())
        refuse(QStringLiteral("notFound"), QStringLiteral("Invite not found"));
    const QString actorId = q.value(0).toString();
    const qint64 requester = q.value(1).toLongLong();
    // Confirming needs access to the actor even for one's own request. Cancelling needs it only
    // for someone else's request, because the requester may have no access to the actor at all.
    if (confirm || requester != ctx.userId)
        requireActorAccess(ctx, accId, actorId, true);
    if (confirm) {
        // View is always granted and modify only if it was asked for. The other three cannot be
        // gained through a request and have to be given with share.
        const Json privs{{"view", true},
                         {"modify", q.value(2).toBool()},
                         {"remove", false},
                         {"sign", false},
                         {"execute", false}};
        ctx.store.exec(QStringLiteral("INSERT OR REPLACE INTO access (actor_id, user_id, privs) "
                                      "VALUES (?, ?, ?)"),
                       {actorId, requester, DevStore::dump(privs)});
        pushAccess(ctx, actorId, requester, "createAccess");
        notifyUsers(ctx, accId, actorId, {requester}, QStringLiteral("newAccess"));
    }
    // Comes last and runs for both outcomes. A second call with the same id is then answered with
    // notFound.
    ctx.store.exec(QStringLiteral("DELETE FROM invites WHERE id = ?"), {inviteId});
    return Json::object();
}

// Lists what is waiting for one actor, in order of id so that pages stay in a steady order.
Json inviteList(CallContext &ctx, const Json &p)
{
    const QString accId = paramId(p, "accId");
    const QString objId = paramId(p, "objId");
    if (paramTextOr(p, "objType", QStringLiteral("actor")) != QLatin1String("actor"))
        refuse(QStringLiteral("invalidParams"), QStringLiteral("objType must be actor"));
    requireActorAccess(ctx, accId, objId);
    QSqlQuery q = ctx.store.exec(
        QStringLiteral("SELECT id, user_id, type, modify, created_at FROM invites WHERE acc_id = ? "
                       "AND obj_id = ? ORDER BY id LIMIT ? OFFSET ?"),
        {accId, objId, pageLimit(p, 100), pageOffset(p)});
    Json list = Json::array();
    while (q.next()) {
        const Json user = userRecord(ctx.store, q.value(1).toLongLong());
        // The rights shown are those a confirm would grant: view, modify as requested, and nothing
        // else. One time is kept per invite, so createdAt and updatedAt are equal.
        list.push_back(Json{{"id", q.value(0).toLongLong()},
                            {"userId", q.value(1).toLongLong()},
                            {"saId", user.value("saId", Json(-1))},
                            {"type", q.value(2).toString().toStdString()},
                            {"userName", user.value("nick", Json("User"))},
                            {"createdAt", q.value(4).toLongLong()},
                            {"updatedAt", q.value(4).toLongLong()},
                            {"view", true},
                            {"modify", q.value(3).toBool()},
                            {"remove", false},
                            {"sign", false},
                            {"digitalSign", false},
                            {"execute", false},
                            {"objId", objId.toStdString()},
                            {"objType", "actor"}});
    }
    return Json{{"list", list}};
}
} // namespace

// Fills the caller's table; the keys are the method names clients send. Confirm and cancel share
// requestResolve and differ only in the flag.
void registerLinkMethods(RpcTable &t)
{
    t["edge_type/get"] = {edgeTypeGet};
    t["edge/create"] = {edgeCreate};
    t["edge/delete"] = {edgeDelete};
    t["graph/get"] = {graphGet};
    t["access_rule/actor/share"] = {share};
    // Membership is enough to read a form's presets, and the form must belong to the same
    // workspace.
    t["access_rule/templateActors/list"] = {[](CallContext &ctx, const Json &p) {
        const QString accId = paramId(p, "accId");
        requireMember(ctx, accId);
        QSqlQuery form =
            ctx.store.exec(QStringLiteral("SELECT doc FROM forms WHERE id = ? AND acc_id = ?"),
                           {paramInt(p, "formId"), accId});
        if (!form.next())
            refuse(QStringLiteral("notFound"), QStringLiteral("Form not found"));
        // The members a form grants access to in advance: "presetAccess" of
        // its document, each a user id and the rights.
        const Json doc = DevStore::parse(form.value(0));
        Json list = Json::array();
        const Json presets = doc.value("presetAccess", Json::array());
        for (const Json &preset : presets) {
            // A malformed preset is skipped and does not fail the list. The object test must come
            // first, since value() throws on anything that is not an object.
            if (!preset.is_object() || !preset.value("userId", Json()).is_number_integer())
                continue;
            const qint64 userId = preset["userId"].get<qint64>();
            QSqlQuery user =
                ctx.store.exec(QStringLiteral("SELECT doc FROM users WHERE id = ?"), {userId});
            // A preset may name a user who has no row any more; it is left out as well.
            if (!user.next())
                continue;
            const Json u = DevStore::parse(user.value(0));
            // The preset's rights are passed on as the form has them, without the five-key form
            // that privsFrom gives.
            list.push_back(Json{{"userId", userId},
                                {"saId", u.value("saId", Json(-1))},
                                {"name", u.value("nick", Json("User"))},
                                {"userType", u.value("type", Json("user"))},
                                {"privs", preset.value("privs", Json::object())}});
        }
        return Json{{"list", list}};
    }};
    t["access_rule/actor/request/create"] = {requestCreate};
    t["access_rule/actor/request/confirm"] = {
        [](CallContext &c, const Json &p) { return requestResolve(c, p, true); }};
    t["access_rule/actor/request/cancel"] = {
        [](CallContext &c, const Json &p) { return requestResolve(c, p, false); }};
    t["invite/list"] = {inviteList};
}

} // namespace zeldev
