/*
 * Serves pages out of the documents of script actors, and opens a chat actor per user for a
 * widget. The page calls first check the environment, then find the script by its ref, and then
 * take the page, answer or style from the script's data. Nothing sent to a page is stored; only
 * widgetChat writes, and only on a user's first call for a ref.
 */
#include "dev_server.h"
#include "records.h"
#include "rpc_context.h"

namespace zeldev {

namespace {
// The script actors of the demo carry a small page set under "pages" in their
// data; a page is looked up by the script's ref and the page name.
Json scriptByRef(CallContext &ctx, const QString &accId, const QString &ref)
{
    // Pages need membership of the workspace only, whereas application/get asks for access to the
    // actor itself.
    requireMember(ctx, accId);
    // The script test keeps an ordinary actor with the same ref from being served. It also ensures
    // that "data" exists in the document, which the callers rely on when they index it.
    QSqlQuery q =
        ctx.store.exec(QStringLiteral("SELECT id, doc FROM actors WHERE acc_id = ? AND ref = ? AND "
                                      "json_extract(doc, '$.data.script') = 1"),
                       {accId, ref});
    if (!q.next())
        refuse(QStringLiteral("notFound"), QStringLiteral("Script not found: ") + ref);
    Json doc = DevStore::parse(q.value(1));
    doc["id"] = q.value(0).toString().toStdString();
    return doc;
}

// A missing envTitle counts as production, the one environment accepted.
void checkEnv(const Json &p)
{
    if (paramTextOr(p, "envTitle", QStringLiteral("production")) != QLatin1String("production"))
        refuse(QStringLiteral("notFound"), QStringLiteral("Unknown environment"));
}

Json pageGet(CallContext &ctx, const Json &p)
{
    const QString accId = paramId(p, "accId");
    checkEnv(p);
    const Json script = scriptByRef(ctx, accId, paramText(p, "ref"));
    const QString page = paramTextOr(p, "page", QStringLiteral("index"));
    const Json pages = script["data"].value("pages", Json::object());
    if (!pages.contains(page.toStdString()))
        refuse(QStringLiteral("notFound"), QStringLiteral("Page not found: ") + page);
    // This is a copy, so the request's query can be added without touching the script's pages.
    Json data = pages[page.toStdString()];
    data["query"] = p.value("query", Json::object());
    return Json{{"code", 0}, {"data", data}};
}

Json pageSend(CallContext &ctx, const Json &p)
{
    const QString accId = paramId(p, "accId");
    checkEnv(p);
    const Json script = scriptByRef(ctx, accId, paramText(p, "ref"));
    // A script may name its answer per pressed button.
    const Json answers = script["data"].value("answers", Json::object());
    const auto button = p.find("buttonId");
    // The script's answer is returned whole, without the code and data wrapper used below, so it
    // has to contain the full reply itself.
    if (button != p.end() && button->is_string() && answers.contains(button->get<std::string>()))
        return answers[button->get<std::string>()];
    // With no prepared answer the input is echoed, minus the fields that only address the page. A
    // call with accId, ref, buttonId "save" and a field x gets buttonId and x back.
    Json received = p;
    for (const char *k : {"accId", "ref", "envTitle", "page", "query", "context"})
        received.erase(k);
    return Json{{"code", 0},
                {"data",
                 {{"changes", Json::array()},
                  {"received", received},
                  {"notifications", Json::array({{{"type", "success"}, {"text", "Saved"}}})}}}};
}

// Finds the caller's chat for this ref, or creates it. Later calls return the same actor.
Json widgetChat(CallContext &ctx, const Json &p)
{
    const QString accId = paramId(p, "accId");
    requireMember(ctx, accId);
    const QString ref = paramText(p, "ref");
    if (ref.isEmpty() || ref.size() > 200)
        refuse(QStringLiteral("invalidParams"), QStringLiteral("ref must be 1 to 200 characters"));
    // The user id makes the chat personal: ref "help" for user 7 becomes widget_help_7.
    const QString chatRef =
        QStringLiteral("widget_") + ref + QLatin1Char('_') + QString::number(ctx.userId);
    const auto existing = ctx.store.scalar(
        QStringLiteral("SELECT id FROM actors WHERE acc_id = ? AND ref = ?"), {accId, chatRef});
    QString id = existing ? existing->toString() : QString();
    if (id.isEmpty()) {
        // The form is found by its title, so a workspace without one called Events cannot open a
        // new chat, though existing chats still work.
        const auto form = ctx.store.scalar(
            QStringLiteral("SELECT id FROM forms WHERE acc_id = ? AND title = 'Events'"), {accId});
        if (!form)
            refuse(QStringLiteral("notFound"), QStringLiteral("No Events form"));
        id = newId();
        const Json doc{
            {"description", ""},
            {"data",
             {{"chatType", "group"}, {"aiConsole", true}, {"widgetRef", ref.toStdString()}}}};
        ctx.store.exec(
            QStringLiteral("INSERT INTO actors (id, acc_id, form_id, owner_id, ref, title, "
                           "created_at, updated_at, doc) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {id, accId, form->toLongLong(), ctx.userId, chatRef, QStringLiteral("AI assistant"),
             nowSeconds(), nowSeconds(), DevStore::dump(doc)});
        // The creator gets an access row besides being the owner, since access checks such as
        // canSee look at this table and not at owner_id.
        ctx.store.exec(
            QStringLiteral("INSERT INTO access (actor_id, user_id, privs) VALUES (?, ?, ?)"),
            {id, ctx.userId,
             QStringLiteral(
                 R"({"view":true,"modify":true,"remove":true,"sign":false,"execute":false})")});
    }
    // Both paths end here, so a new chat and an existing one are returned in the same form.
    return actorRecord(ctx.store, id, ctx.userId, p.value("with", Json::array()));
}
} // namespace

void registerPageMethods(RpcTable &t)
{
    t["page/get"] = {pageGet};
    t["page/send"] = {pageSend};
    t["page/config/get"] = {[](CallContext &ctx, const Json &p) {
        checkEnv(p);
        const Json script = scriptByRef(ctx, paramId(p, "accId"), paramText(p, "ref"));
        return Json{{"style", script["data"].value("style", Json(""))}};
    }};
    t["application/get"] = {[](CallContext &ctx, const Json &p) {
        const QString accId = paramId(p, "accId");
        const QString actorId = paramId(p, "actorId");
        requireActorAccess(ctx, accId, actorId);
        // The result of next() is not tested; the access check above is relied on to have refused
        // an unknown actor.
        QSqlQuery q = ctx.store.exec(
            QStringLiteral("SELECT ref, title, doc FROM actors WHERE id = ?"), {actorId});
        q.next();
        const Json doc = DevStore::parse(q.value(2));
        // An actor without the flag falls back to 0 and is refused, although the caller may have
        // access to it.
        if (doc["data"].value("script", 0) != 1)
            refuse(QStringLiteral("notFound"), QStringLiteral("Not a script"));
        return Json{{"id", actorId.toStdString()},
                    {"accId", accId.toStdString()},
                    {"ref", q.value(0).toString().toStdString()},
                    {"title", q.value(1).toString().toStdString()},
                    {"data", {{"sharedWith", doc["data"].value("sharedWith", Json::array())}}}};
    }};
    t["widget/chat/by-ref/create"] = {widgetChat};
}

} // namespace zeldev
