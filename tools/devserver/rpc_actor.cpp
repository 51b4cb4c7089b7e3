/*
 * Answers the actor calls: reading, creating, updating, starring and listing. Handlers read their
 * parameters with the param helpers and check membership or actor access before they write; a
 * failed check throws through refuse, so the code after it can rely on the result. An actor is
 * split between table columns (title, ref, owner, times) and a JSON doc with description, data and
 * app settings, and after a write actorRecord builds the answer from the store.
 * registerActorMethods binds the handlers to their method names, and both list methods share
 * listActors.
 */
#include "actor_filter.h"
#include "dev_server.h"
#include "records.h"
#include "rpc_context.h"

namespace zeldev {

namespace {
constexpr qsizetype kMaxTitle = 1000;
constexpr qsizetype kMaxDescription = 100000;

// An absent "with" gives an empty list, but an explicit null is refused because it is not an
// array.
Json withOf(const Json &params)
{
    if (!params.contains("with"))
        return Json::array();
    if (!params["with"].is_array())
        refuse(QStringLiteral("invalidParams"), QStringLiteral("with must be a list"));
    return params["with"];
}

// Both limits are inclusive: a title of 1000 units passes and one of 1001 is refused. Callers run
// this before their first write, so a refusal leaves the tables untouched.
void checkTexts(const QString &title, const QString &description)
{
    if (title.size() > kMaxTitle || description.size() > kMaxDescription)
        refuse(QStringLiteral("invalidParams"), QStringLiteral("title or description too long"));
}

// The workspace is part of the lookup, so a form of another workspace is answered with notFound,
// just like one that does not exist.
void requireForm(CallContext &ctx, const QString &accId, qint64 formId)
{
    if (!ctx.store.scalar(QStringLiteral("SELECT 1 FROM forms WHERE id = ? AND acc_id = ?"),
                          {formId, accId}))
        refuse(QStringLiteral("notFound"), QStringLiteral("Form not found"));
}

Json actorGet(CallContext &ctx, const Json &p)
{
    const QString accId = paramId(p, "accId");
    const QString actorId = paramId(p, "actorId");
    requireActorAccess(ctx, accId, actorId);
    return actorRecord(ctx.store, actorId, ctx.userId, withOf(p));
}

Json actorByRef(CallContext &ctx, const Json &p)
{
    const QString accId = paramId(p, "accId");
    // Membership is checked before the lookup; otherwise a non-member could tell from notFound
    // which refs exist.
    requireMember(ctx, accId);
    const auto id = ctx.store.scalar(
        QStringLiteral("SELECT id FROM actors WHERE acc_id = ? AND form_id = ? AND ref = ?"),
        {accId, paramInt(p, "formId"), paramText(p, "ref")});
    if (!id)
        refuse(QStringLiteral("notFound"), QStringLiteral("Actor not found"));
    requireActorAccess(ctx, accId, id->toString());
    return actorRecord(ctx.store, id->toString(), ctx.userId, withOf(p));
}

// Changes doc alone, so the caller must save it afterwards. An absent key leaves its part of doc
// as it was. Null works differently for the two: a null appId is stored as an empty string, while
// a null appSettings removes the key.
void applyAppChange(const Json &p, Json &doc)
{
    if (p.contains("appId")) {
        if (!p["appId"].is_null() && !p["appId"].is_string())
            refuse(QStringLiteral("invalidParams"),
                   QStringLiteral("appId must be a string or null"));
        doc["appId"] = p["appId"].is_null() ? Json("") : p["appId"];
    }
    if (p.contains("appSettings")) {
        if (!p["appSettings"].is_null() && !p["appSettings"].is_object())
            refuse(QStringLiteral("invalidParams"),
                   QStringLiteral("appSettings must be an object"));
        if (p["appSettings"].is_null())
            doc.erase("appSettings");
        else
            doc["appSettings"] = p["appSettings"];
    }
}

// Call this after the row is written, since the records are read back from the store. The record
// is built anew for each recipient because it depends on the user; one shared message would show
// people someone else's stars and privileges. The user who made the change is not filtered out
// here.
void pushActorChange(CallContext &ctx, const QString &actorId, const char *type)
{
    for (qint64 user : actorUserIds(ctx.store, actorId)) {
        const Json with = Json::array({"user", "privs", "access", "starred", "reactionsStats",
                                       "executionState", "unreadReactions"});
        ctx.server.pushToUsers({user},
                               Json{{"type", type},
                                    {"payload",
                                     {{"model", actorRecord(ctx.store, actorId, user, with)},
                                      {"privs", privsOf(ctx.store, actorId, user)}}}});
    }
}

Json actorCreate(CallContext &ctx, const Json &p)
{
    const QString accId = paramId(p, "accId");
    requireMember(ctx, accId);
    const qint64 formId = paramInt(p, "formId");
    requireForm(ctx, accId, formId);
    if (!p.contains("data") || !p["data"].is_object())
        refuse(QStringLiteral("invalidParams"), QStringLiteral("data must be an object"));
    const QString title = paramTextOr(p, "title", {});
    const QString description = paramTextOr(p, "description", {});
    const QString ref = paramTextOr(p, "ref", {});
    checkTexts(title, description);
    // An empty ref means the actor has none, so many actors may go without. A non-empty one must
    // be unique within its workspace and form, because actorByRef looks an actor up by these three
    // values.
    if (!ref.isEmpty() &&
        ctx.store.scalar(QStringLiteral("SELECT 1 FROM actors WHERE acc_id = ? AND form_id = ? AND "
                                        "ref = ?"),
                         {accId, formId, ref}))
        refuse(QStringLiteral("alreadyExists"), QStringLiteral("An actor with this ref exists"));
    Json doc{{"description", description.toStdString()}, {"data", p["data"]}};
    applyAppChange(p, doc);
    const QString id = newId();
    const qint64 now = nowSeconds();
    ctx.store.exec(
        QStringLiteral("INSERT INTO actors (id, acc_id, form_id, owner_id, ref, title, "
                       "created_at, updated_at, doc) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {id, accId, formId, ctx.userId, ref, title, now, now, DevStore::dump(doc)});
    // The creator needs this row: requireActorAccess refuses a user without one and listActors
    // joins on it, so the new actor would be out of reach even for its owner.
    ctx.store.exec(
        QStringLiteral("INSERT INTO access (actor_id, user_id, privs) VALUES (?, ?, ?)"),
        {id, ctx.userId,
         QStringLiteral(
             R"({"view":true,"modify":true,"remove":true,"sign":true,"execute":true})")});
    return actorRecord(ctx.store, id, ctx.userId, withOf(p));
}

Json actorUpdate(CallContext &ctx, const Json &p)
{
    const QString accId = paramId(p, "accId");
    const QString actorId = paramId(p, "actorId");
    requireActorAccess(ctx, accId, actorId, true);
    // value() relies on the access check above, which has already found the actor's row.
    Json doc = DevStore::parse(
        ctx.store.scalar(QStringLiteral("SELECT doc FROM actors WHERE id = ?"), {actorId}).value());
    const QString title = paramTextOr(p, "title", {});
    const QString description = paramTextOr(p, "description", {});
    checkTexts(title, description);
    if (p.contains("data")) {
        if (!p["data"].is_object())
            refuse(QStringLiteral("invalidParams"), QStringLiteral("data must be an object"));
        // Data is merged by top-level key, not replaced: stored {"a":1,"b":2} with a sent {"b":3}
        // gives {"a":1,"b":3}. A nested object is replaced whole, and a null is stored as null, so
        // keys cannot be removed this way.
        for (auto it = p["data"].begin(); it != p["data"].end(); ++it)
            doc["data"][it.key()] = it.value();
    }
    // paramTextOr gives an empty text for both an absent and a null description, so contains
    // decides: absent keeps the old text, null clears it.
    if (p.contains("description"))
        doc["description"] = description.toStdString();
    applyAppChange(p, doc);
    // The first placeholder is a flag: when the call has no title, the CASE keeps the stored one,
    // so one statement serves both cases.
    ctx.store.exec(QStringLiteral("UPDATE actors SET title = CASE WHEN ? THEN ? ELSE title END, "
                                  "updated_at = ?, doc = ? WHERE id = ?"),
                   {p.contains("title"), title, nowSeconds(), DevStore::dump(doc), actorId});
    pushActorChange(ctx, actorId, "updateActor");
    return actorRecord(ctx.store, actorId, ctx.userId, withOf(p));
}

Json actorStar(CallContext &ctx, const Json &p)
{
    const QString accId = paramId(p, "accId");
    const QString actorId = paramId(p, "actorId");
    requireActorAccess(ctx, accId, actorId);
    if (!p.contains("starred") || !p["starred"].is_boolean())
        refuse(QStringLiteral("invalidParams"), QStringLiteral("starred must be a boolean"));
    // Both branches can be repeated: deleting an absent row changes nothing, and OR IGNORE drops a
    // row that would break a unique key.
    if (p["starred"].get<bool>())
        ctx.store.exec(
            QStringLiteral("INSERT OR IGNORE INTO stars (actor_id, user_id) VALUES (?, ?)"),
            {actorId, ctx.userId});
    else
        ctx.store.exec(QStringLiteral("DELETE FROM stars WHERE actor_id = ? AND user_id = ?"),
                       {actorId, ctx.userId});
    return Json::object();
}

// Walks the actors of a form that the user may see, newest first, and keeps
// those the filters accept.
Json listActors(CallContext &ctx, const Json &p, const QString &titleQuery, qint64 defaultLimit)
{
    const QString accId = paramId(p, "accId");
    requireMember(ctx, accId);
    const qint64 formId = paramInt(p, "formId");
    const qint64 limit = pageLimit(p, defaultLimit);
    const qint64 offset = pageOffset(p);
    const QString orderBy = paramTextOr(p, "orderBy", QStringLiteral("updatedAt"));
    const QString orderValue = paramTextOr(p, "orderValue", QStringLiteral("DESC")).toUpper();
    // Column and direction are joined into the SQL text because they cannot be bound as values.
    // The column is therefore picked from three fixed names, with updated_at for an unknown
    // orderBy, and the direction must be one of two words.
    const QString column = orderBy == QLatin1String("createdAt") ? QStringLiteral("created_at")
                           : orderBy == QLatin1String("title")   ? QStringLiteral("title")
                                                                 : QStringLiteral("updated_at");
    if (orderValue != QLatin1String("DESC") && orderValue != QLatin1String("ASC"))
        refuse(QStringLiteral("invalidParams"), QStringLiteral("orderValue must be ASC or DESC"));
    const Json query = p.value("queryData", Json());
    const QString reactionName = paramTextOr(p, "reactionName", {});
    const QString linkedTo = p.contains("linkedToActorId") && !p["linkedToActorId"].is_null()
                                 ? paramId(p, "linkedToActorId")
                                 : QString();
    const bool starredOnly = paramBoolOr(p, "starred", false);
    // An empty ownerIds list counts as no owner filter, not as a filter that matches nobody.
    QList<qint64> owners;
    if (p.contains("ownerIds")) {
        if (!p["ownerIds"].is_array())
            refuse(QStringLiteral("invalidParams"), QStringLiteral("ownerIds must be a list"));
        for (const Json &o : p["ownerIds"]) {
            if (!o.is_number_integer())
                refuse(QStringLiteral("invalidParams"),
                       QStringLiteral("ownerIds must be integers"));
            owners.append(o.get<qint64>());
        }
    }
    const Json with = withOf(p);
    // The join drops actors for which the user has no access row. The closing a.id gives rows with
    // equal times or titles a fixed order, so that pages of unchanged data neither overlap nor
    // leave gaps.
    QSqlQuery q = ctx.store.exec(
        QStringLiteral(
            "SELECT a.id, a.owner_id, a.title, a.doc, x.privs FROM actors a JOIN access x "
            "ON x.actor_id = a.id AND x.user_id = ? WHERE a.acc_id = ? AND a.form_id = ? "
            "ORDER BY a.") +
            column + QLatin1Char(' ') + orderValue + QStringLiteral(", a.id"),
        {ctx.userId, accId, formId});
    QStringList ids;
    qint64 skipped = 0;
    while (q.next() && ids.size() < limit) {
        const QString id = q.value(0).toString();
        if (!owners.isEmpty() && !owners.contains(q.value(1).toLongLong()))
            continue;
        if (!titleQuery.isEmpty() &&
            !q.value(2).toString().contains(titleQuery, Qt::CaseInsensitive))
            continue;
        if (!query.is_null()) {
            // The title lives in its own column, so it is put into the parsed doc for the filter
            // to see.
            Json actor = DevStore::parse(q.value(3));
            actor["title"] = q.value(2).toString().toStdString();
            QString error;
            const bool ok = actorMatches(actor, query, &error);
            if (!error.isEmpty())
                refuse(QStringLiteral("invalidParams"), error);
            if (!ok)
                continue;
        }
        if (starredOnly && !ctx.store.scalar(QStringLiteral("SELECT 1 FROM stars WHERE actor_id = "
                                                            "? AND user_id = ?"),
                                             {id, ctx.userId}))
            continue;
        if (!linkedTo.isEmpty() &&
            !ctx.store.scalar(
                QStringLiteral("SELECT 1 FROM edges WHERE (source = ? AND target = ?) "
                               "OR (source = ? AND target = ?)"),
                {linkedTo, id, id, linkedTo}))
            continue;
        if (!reactionName.isEmpty()) {
            // Still to do for the user: the right is granted and not yet used.
            const Json privs = DevStore::parse(q.value(4));
            // The right and the act differ in one case: the execute right is used up by an act of
            // type "done". Other names serve as both.
            const QString act =
                reactionName == QLatin1String("execute") ? QStringLiteral("done") : reactionName;
            if (!privs.value(reactionName.toStdString(), false) ||
                ctx.store.scalar(QStringLiteral("SELECT 1 FROM acts WHERE actor_id = ? AND user_id "
                                                "= ? AND type = ?"),
                                 {id, ctx.userId, act}))
                continue;
        }
        // The offset counts accepted rows, so it cannot go into the SQL, which runs before the
        // filters. With offset 2 the first two matches see skipped as 0 and 1 and are passed over;
        // the third sees 2 and is kept.
        if (skipped++ < offset)
            continue;
        ids.append(id);
    }
    Json list = Json::array();
    for (const QString &id : std::as_const(ids))
        list.push_back(actorRecord(ctx.store, id, ctx.userId, with));
    return Json{{"list", list}};
}
} // namespace

void registerActorMethods(RpcTable &t)
{
    t["actor/get"] = {actorGet};
    t["actor/by-ref/get"] = {actorByRef};
    t["actor/create"] = {actorCreate};
    t["actor/update"] = {actorUpdate};
    t["actor/starred/update"] = {actorStar};
    t["actor/filter/list"] = {
        [](CallContext &ctx, const Json &p) { return listActors(ctx, p, {}, 30); }};
    t["actor/search/list"] = {[](CallContext &ctx, const Json &p) {
        const QString query = paramText(p, "query").trimmed();
        // Without this return an empty query would switch off the title filter in listActors and
        // list the whole form.
        if (query.isEmpty())
            return Json{{"list", Json::array()}};
        return listActors(ctx, p, query, 30);
    }};
}

} // namespace zeldev
