/*
 * Answers the sign-in, workspace, directory, form, meeting and push-token calls. Sign-in runs in
 * steps: auth/redirect/create gives the site's sign-in address with a loopback return address in
 * it, and auth/session/create trades a temporary session for a sid. Temporary sessions and
 * confirmation tokens are looked up by their SHA-256 hash, and ctx.sessionHash ties push tokens
 * and meeting identities to the calling session. Handlers that take a workspace or actor id run
 * requireMember or requireActorAccess before they read its rows.
 */
#include "dev_server.h"
#include "records.h"
#include "room_hub.h"
#include "rpc_context.h"

#include <QCryptographicHash>
#include <QUrl>
#include <QUrlQuery>

namespace zeldev {

namespace {
// The tables hold this hash instead of the secret, so a lookup hashes the incoming value and
// compares. A change of algorithm or of the hex form would make the stored rows impossible to
// find.
QString hashText(const QString &secret)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

bool isLoopbackReturn(const QString &text)
{
    // port() is -1 when the address names none, so an explicit port is required: localhost with
    // port 5000 passes, localhost without a port does not. The host is compared whole, so a longer
    // name that merely starts with localhost fails, and so does the IPv6 loopback address.
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("http") && url.port() > 0 &&
           (url.host() == QLatin1String("localhost") || url.host() == QLatin1String("127.0.0.1")) &&
           url.userInfo().isEmpty();
}

namespace {

// The groups are those the calling user belongs to, not all groups of the workspace, so two
// members may get different records. Membership is not checked here; authMe passes workspace ids
// taken from the user's own member rows.
Json workspaceRecord(CallContext &ctx, const QString &accId)
{
    Json ws = DevStore::parse(
        ctx.store.scalar(QStringLiteral("SELECT doc FROM workspaces WHERE id = ?"), {accId})
            .value_or(QVariant()));
    ws["zel_url"] = ctx.site.toStdString();
    Json groups = Json::array();
    QSqlQuery g = ctx.store.exec(
        QStringLiteral(
            "SELECT g.id, g.name FROM groups g JOIN group_members m ON m.group_id = g.id "
            "WHERE g.acc_id = ? AND m.user_id = ? ORDER BY g.id"),
        {accId, ctx.userId});
    while (g.next())
        groups.push_back(
            Json{{"id", g.value(0).toLongLong()}, {"name", g.value(1).toString().toStdString()}});
    ws["groups"] = groups;
    return ws;
}

Json authMe(CallContext &ctx, const Json &)
{
    Json me = userRecord(ctx.store, ctx.userId);
    // Starting from object() gives a user without workspaces an empty object instead of null.
    Json workspaces = Json::object();
    QSqlQuery q = ctx.store.exec(
        QStringLiteral("SELECT acc_id FROM members WHERE user_id = ? ORDER BY acc_id"),
        {ctx.userId});
    while (q.next()) {
        const QString accId = q.value(0).toString();
        workspaces[accId.toStdString()] = workspaceRecord(ctx, accId);
    }
    me["workspaces"] = workspaces;
    me["userPhoto"] = QString(ctx.site + QStringLiteral("/api/1.0/avatars/global/") +
                              QString::number(ctx.userId) + QStringLiteral("/52x52"))
                          .toStdString();
    return me;
}

Json sessionCreate(CallContext &ctx, const Json &params)
{
    const QString tmpsid = paramText(params, "tmpsid");
    const QString hash = hashText(tmpsid);
    QSqlQuery q = ctx.store.exec(
        QStringLiteral("SELECT user_id, expires_at FROM tmpsids WHERE hash = ?"), {hash});
    if (!q.next())
        refuse(QStringLiteral("notAuthorized"), QStringLiteral("Unknown temporary session"), 401);
    const qint64 userId = q.value(0).toLongLong();
    const qint64 expires = q.value(1).toLongLong();
    // A temporary session is good for one exchange only.
    ctx.store.exec(QStringLiteral("DELETE FROM tmpsids WHERE hash = ?"), {hash});
    // Expiry is tested after the delete, so an expired temporary session is used up as well. One
    // that expires in the current second is still accepted.
    if (expires < nowSeconds())
        refuse(QStringLiteral("notAuthorized"), QStringLiteral("Temporary session expired"), 401);
    return Json{{"sid", ctx.server.makeSession(userId).toStdString()}};
}

Json redirectCreate(CallContext &ctx, const Json &params)
{
    const QString returnUrl = paramText(params, "returnUrl");
    if (!isLoopbackReturn(returnUrl))
        refuse(
            QStringLiteral("invalidParams"),
            QStringLiteral("returnUrl must be http://localhost:{port} or http://127.0.0.1:{port}"));
    QUrl url(ctx.site + QStringLiteral("/auth/signin"));
    QUrlQuery query;
    // The address is encoded before it goes into the query, as a character such as & or # inside
    // it would otherwise end the value early.
    query.addQueryItem(QStringLiteral("returnUrl"),
                       QString::fromLatin1(QUrl::toPercentEncoding(returnUrl)));
    url.setQuery(query);
    return Json{{"redirectUrl", url.toString(QUrl::FullyEncoded).toStdString()}};
}

// Ends the session of this call and leaves the user's other sessions signed in. Push tokens are
// stored under the same session hash, so they are removed with it.
Json logout(CallContext &ctx, const Json &)
{
    ctx.store.exec(QStringLiteral("DELETE FROM sessions WHERE token_hash = ?"), {ctx.sessionHash});
    ctx.store.exec(QStringLiteral("DELETE FROM push_tokens WHERE session_hash = ?"),
                   {ctx.sessionHash});
    return Json{{"redirectUrl", QString(ctx.site + QStringLiteral("/auth/logout")).toStdString()}};
}

// First of two steps: nothing is deleted yet. The client gets the plain token, while its hash is
// stored with a lifetime of 600 seconds for accountDeleteConfirm to check.
Json accountDelete(CallContext &ctx, const Json &)
{
    const QString token = randomSecret();
    ctx.store.exec(
        QStringLiteral("INSERT OR REPLACE INTO confirm_tokens (hash, user_id, expires_at) "
                       "VALUES (?, ?, ?)"),
        {hashText(token), ctx.userId, nowSeconds() + 600});
    return Json{{"confirmToken", token.toStdString()}};
}

Json accountDeleteConfirm(CallContext &ctx, const Json &params)
{
    const QString hash = hashText(paramText(params, "confirmToken"));
    const auto owner = ctx.store.scalar(
        QStringLiteral("SELECT user_id FROM confirm_tokens WHERE hash = ? AND expires_at >= ?"),
        {hash, nowSeconds()});
    // A token works just for the user who asked for it; with another user's token the call is
    // refused and the row stays. An expired token looks the same as an unknown one, since the
    // query already filters by time.
    if (!owner || owner->toLongLong() != ctx.userId)
        refuse(QStringLiteral("accessDenied"), QStringLiteral("Confirmation token is not valid"));
    ctx.store.exec(QStringLiteral("DELETE FROM confirm_tokens WHERE hash = ?"), {hash});
    // The user row is kept and marked as deleted, so rows that refer to its id keep their target.
    // Deleting the sessions afterwards signs the user out on all devices, this one included.
    ctx.store.exec(QStringLiteral("UPDATE users SET doc = json_set(doc, '$.status', 'deleted') "
                                  "WHERE id = ?"),
                   {ctx.userId});
    ctx.store.exec(QStringLiteral("DELETE FROM sessions WHERE user_id = ?"), {ctx.userId});
    return Json::object();
}

Json configGet(CallContext &ctx, const Json &)
{
    // The realtime address is the site address with its scheme swapped: http becomes ws and
    // anything else wss, while host and port are kept. A plain http site on port 8080 thus gets a
    // ws address on port 8080, and livekitUrl adds /rtc to it.
    QUrl socketUrl(ctx.site);
    socketUrl.setScheme(socketUrl.scheme() == QLatin1String("http") ? QStringLiteral("ws")
                                                                    : QStringLiteral("wss"));
    const QString realtime = socketUrl.toString(QUrl::FullyEncoded);
    return Json{
        {"avatarPath",
         QString(ctx.site + QStringLiteral("/api/1.0/avatars/{workspaceId}/{userId}/52x52"))
             .toStdString()},
        {"systemUserAvatar",
         QString(ctx.site + QStringLiteral("/api/1.0/avatars/global/0/52x52")).toStdString()},
        {"supportEmail", "support@zelvaro.test"},
        {"widgetAiConsoleRef", "ai-console"},
        {"featureFlags", {{"aiAgent", ctx.server.aiAgent()}}},
        {"realtimeApi", realtime.toStdString()},
        {"maxFileSize", 26214400},
        {"livekitUrl", QString(realtime + QStringLiteral("/rtc")).toStdString()},
        {"saUrl", ctx.site.toStdString()}};
}

// systemOnly is bound as a flag: with 1 a row passes just when system = 1, and with 0 the test 0 =
// 0 lets each row pass. Unless full is set, "sections" is dropped from the parsed copy and the
// stored doc is untouched. Membership is left to the caller.
Json formsOf(CallContext &ctx, const QString &accId, bool systemOnly, qint64 limit, qint64 offset,
             bool full)
{
    Json list = Json::array();
    QSqlQuery q = ctx.store.exec(
        QStringLiteral("SELECT doc FROM forms WHERE acc_id = ? AND (system = 1 OR ? = 0) ORDER BY "
                       "id LIMIT ? OFFSET ?"),
        {accId, systemOnly ? 1 : 0, limit, offset});
    while (q.next()) {
        Json form = DevStore::parse(q.value(0));
        if (!full)
            form.erase("sections");
        list.push_back(form);
    }
    return list;
}

Json usersList(CallContext &ctx, const Json &params)
{
    const QString accId = paramId(params, "accId");
    requireMember(ctx, accId);
    Json list = Json::array();
    QSqlQuery q = ctx.store.exec(
        QStringLiteral(
            "SELECT u.doc FROM users u JOIN members m ON m.user_id = u.id WHERE m.acc_id "
            "= ? ORDER BY u.id LIMIT ? OFFSET ?"),
        {accId, pageLimit(params, 200), pageOffset(params)});
    while (q.next())
        list.push_back(DevStore::parse(q.value(0)));
    return Json{{"list", list}};
}

Json groupsList(CallContext &ctx, const Json &params)
{
    const QString accId = paramId(params, "accId");
    requireMember(ctx, accId);
    Json list = Json::array();
    QSqlQuery q = ctx.store.exec(
        QStringLiteral("SELECT id, name FROM groups WHERE acc_id = ? ORDER BY id LIMIT ? OFFSET ?"),
        {accId, pageLimit(params, 200), pageOffset(params)});
    // id and nick carry the group's data; saId, login, status and type are the same fixed values
    // for each group.
    while (q.next())
        list.push_back(Json{{"id", q.value(0).toLongLong()},
                            {"saId", -1},
                            {"login", ""},
                            {"status", "active"},
                            {"nick", q.value(1).toString().toStdString()},
                            {"type", "group"}});
    return Json{{"list", list}};
}

Json userGet(CallContext &ctx, const Json &params)
{
    const QString accId = paramId(params, "accId");
    requireMember(ctx, accId);
    const qint64 userId = paramInt(params, "userId");
    // The check above covers the caller alone. The requested user must be a member too, or a
    // member of one workspace could read users of another by id.
    if (!ctx.store.scalar(QStringLiteral("SELECT 1 FROM members WHERE acc_id = ? AND user_id = ?"),
                          {accId, userId}))
        refuse(QStringLiteral("notFound"), QStringLiteral("User not found"));
    return userRecord(ctx.store, userId);
}

Json meetToken(CallContext &ctx, const Json &params)
{
    const QString accId = paramId(params, "accId");
    const QString actorId = paramId(params, "actorId");
    requireActorAccess(ctx, accId, actorId);
    // The identity tells the user's devices apart; the name, kind and the two
    // bound attributes come from the server and the participant cannot change them.
    const Json user = userRecord(ctx.store, ctx.userId);
    // The first 8 characters of the session hash separate two sessions of one user: user 42 with a
    // hash starting 1a2b3c4d gets the identity "42#1a2b3c4d". The word "desktop" fills in for an
    // empty hash, so the part after # is not blank.
    const QString device =
        ctx.sessionHash.left(8).isEmpty() ? QStringLiteral("desktop") : ctx.sessionHash.left(8);
    const std::string avatar = user.contains("avatar") && user["avatar"].is_string()
                                   ? user["avatar"].get<std::string>()
                                   : std::string();
    Json claims{{"room", actorId.toStdString()},
                {"identity",
                 QString(QString::number(ctx.userId) + QLatin1Char('#') + device).toStdString()},
                {"name", user.value("nick", std::string("User"))},
                {"kind", "standard"},
                {"userId", ctx.userId},
                {"attributes", {{"userId", std::to_string(ctx.userId)}, {"userAvatar", avatar}}}};
    // No lifetime is passed, so the minter's default of 6 * 3600 = 21600 seconds applies.
    return Json{{"token", ctx.server.rooms().minter().mint(claims, nowSeconds()).toStdString()}};
}

Json meetCall(CallContext &ctx, const Json &params)
{
    const QString accId = paramId(params, "accId");
    const QString actorId = paramId(params, "actorId");
    const qint64 callTo = paramInt(params, "callTo");
    requireActorAccess(ctx, accId, actorId);
    // The called user needs an access row of their own, as the check above covers the caller
    // alone.
    if (!ctx.store.scalar(QStringLiteral("SELECT 1 FROM access WHERE actor_id = ? AND user_id = ?"),
                          {actorId, callTo}))
        refuse(QStringLiteral("notFound"), QStringLiteral("The called user is not in the chat"));
    ctx.server.rooms().recordCall(actorId, ctx.userId, callTo);
    // The model is built for callTo rather than for the caller, so that it fits the recipient. The
    // call travels as an updateActor message with an extra "call" object that names the caller.
    ctx.server.pushToUsers(
        {callTo},
        Json{{"type", "updateActor"},
             {"payload",
              {{"model", actorRecord(ctx.store, actorId, callTo, Json::array({"user", "access"}))},
               {"call", {{"from", ctx.userId}}}}}});
    return Json::object();
}

Json meetUsers(CallContext &ctx, const Json &params)
{
    const QString accId = paramId(params, "accId");
    const QString actorId = paramId(params, "actorId");
    requireActorAccess(ctx, accId, actorId);
    // The users in the meeting room now, in join order.
    Json list = Json::array();
    // The actor id doubles as the room name; meetToken puts the same id into the "room" claim, so
    // the two must change together.
    for (qint64 id : ctx.server.rooms().roomUsers(actorId))
        list.push_back(userRecord(ctx.store, id));
    return Json{{"list", list}};
}

Json meetTranscriptions(CallContext &ctx, const Json &params)
{
    const QString accId = paramId(params, "accId");
    const QString actorId = paramId(params, "actorId");
    requireActorAccess(ctx, accId, actorId);
    Json list = Json::array();
    QSqlQuery q = ctx.store.exec(
        QStringLiteral(
            "SELECT doc FROM transcriptions WHERE actor_id = ? ORDER BY timestamp LIMIT ? "
            "OFFSET ?"),
        {actorId, pageLimit(params, 100), pageOffset(params)});
    while (q.next())
        list.push_back(DevStore::parse(q.value(0)));
    return Json{{"list", list}};
}

// The push token is kept as a hash, and the VoIP token is reduced to a flag that says whether one
// was sent. Storing the row under the session hash lets logout and pushTokenDelete remove it
// without being given the token.
Json pushTokenCreate(CallContext &ctx, const Json &params)
{
    const QString token = paramText(params, "pushToken");
    const bool voip = !paramTextOr(params, "pushTokenVoip", {}).isEmpty();
    if (token.isEmpty())
        refuse(QStringLiteral("invalidParams"), QStringLiteral("pushToken must not be empty"));
    ctx.store.exec(QStringLiteral("INSERT OR REPLACE INTO push_tokens (session_hash, token_hash, "
                                  "voip) VALUES (?, ?, ?)"),
                   {ctx.sessionHash, hashText(token), voip ? 1 : 0});
    return Json::object();
}

Json pushTokenDelete(CallContext &ctx, const Json &)
{
    ctx.store.exec(QStringLiteral("DELETE FROM push_tokens WHERE session_hash = ?"),
                   {ctx.sessionHash});
    return Json::object();
}
} // namespace

// For callers that have already checked membership; unlike the form/system/list handler, this does
// not do it.
Json systemFormsList(CallContext &ctx, const QString &accId, qint64 limit, qint64 offset)
{
    return formsOf(ctx, accId, true, limit, offset, false);
}

Json allFormsList(CallContext &ctx, const QString &accId, qint64 limit, qint64 offset)
{
    return formsOf(ctx, accId, false, limit, offset, false);
}

void registerAuthMethods(RpcTable &t)
{
    t["auth/me"] = {authMe};
    // The false is needsSession: this call and the next are made before a session exists, so
    // requiring one would make sign-in impossible. The other entries leave it at true.
    t["auth/session/create"] = {sessionCreate, false};
    t["auth/redirect/create"] = {redirectCreate, false};
    t["auth/logout"] = {logout};
    t["auth/account/delete"] = {accountDelete};
    t["auth/account/delete/confirm"] = {accountDeleteConfirm};
    t["config/get"] = {configGet};
    t["form/system/list"] = {[](CallContext &ctx, const Json &p) {
        const QString accId = paramId(p, "accId");
        requireMember(ctx, accId);
        return Json{{"list", formsOf(ctx, accId, true, pageLimit(p, 1000), pageOffset(p), false)}};
    }};
    t["form/list"] = {[](CallContext &ctx, const Json &p) {
        const QString accId = paramId(p, "accId");
        requireMember(ctx, accId);
        return Json{{"list", formsOf(ctx, accId, false, pageLimit(p, 100), pageOffset(p), false)}};
    }};
    t["form/get"] = {[](CallContext &ctx, const Json &p) {
        const QString accId = paramId(p, "accId");
        requireMember(ctx, accId);
        // The doc is returned whole, with the sections that the list methods strip. Matching on
        // the workspace as well turns a form of another workspace into notFound.
        const auto doc =
            ctx.store.scalar(QStringLiteral("SELECT doc FROM forms WHERE id = ? AND acc_id = ?"),
                             {paramInt(p, "formId"), accId});
        if (!doc)
            refuse(QStringLiteral("notFound"), QStringLiteral("Form not found"));
        return Json{{"form", DevStore::parse(*doc)}};
    }};
    t["user/list"] = {usersList};
    t["group/list"] = {groupsList};
    t["user/get"] = {userGet};
    t["meet/token/create"] = {meetToken};
    t["meet/call/create"] = {meetCall};
    t["meet/user/list"] = {meetUsers};
    t["meet/transcription/list"] = {meetTranscriptions};
    t["push_token/create"] = {pushTokenCreate};
    t["push_token/delete"] = {pushTokenDelete};
}

} // namespace zeldev
