/*
 * Runs the development server: it receives HTTP requests and upgrades, routes them to handlers and
 * answers JSON-RPC calls from a table of methods. A request goes through handle(), which records
 * it and asks the fault rules whether to spoil the answer, then through answer() to route(), which
 * picks the handler by path. Upgrades take a similar way and end in one of two socket hubs.
 * Sessions live in the store as hashes, and callMethod sets the user's rights against the method's
 * needs. Paths under "/_test/" control the server itself and skip recording and faults.
 */
#include "dev_server.h"

#include "ai_answers.h"
#include "certificate.h"
#include "multipart.h"
#include "realtime_hub.h"
#include "room_hub.h"
#include "seed.h"

#include <QCryptographicHash>
#include <QDir>
#include <QPointer>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace zeldev {

namespace {
// Applies to each path except the upload, not just to RPC.
constexpr qint64 kRpcBodyLimit = 2 * 1024 * 1024;
constexpr qint64 kUploadBodyLimit = 32 * 1024 * 1024;
// The limit is also spelled out in handleRpc's error text, so change both together.
constexpr int kMaxBatchItems = 50;

// The store holds only these hashes of tokens and one-time ids, in lower-case hex. Lookups hash
// the given secret the same way, so a change here makes the stored rows unreachable.
QString hashOf(const QString &secret)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Only four reasons have a code of their own. Any other, such as "notAuthorized", gets -32000, and
// clients tell them apart by data.reason.
Json rpcErrorBody(const Json &id, const RpcError &e)
{
    int code = -32000;
    if (e.reason == QLatin1String("methodNotFound"))
        code = -32601;
    else if (e.reason == QLatin1String("invalidParams"))
        code = -32602;
    else if (e.reason == QLatin1String("parseError"))
        code = -32700;
    else if (e.reason == QLatin1String("invalidRequest"))
        code = -32600;
    return Json{{"jsonrpc", "2.0"},
                {"id", id},
                {"error",
                 {{"code", code},
                  {"message", e.message.toStdString()},
                  {"data", {{"reason", e.reason.toStdString()}}}}}};
}
// What a test needs to see of an upload: each part's name, file name, type and size.
Json uploadSummary(const HttpRequest &request)
{
    // A parse error is not reported from here, since the summary only feeds the request record.
    QString error;
    Json parts = Json::array();
    for (const MultipartPart &p :
         parseMultipart(request.header("content-type"), request.body, &error)) {
        Json part{{"name", p.name.toStdString()},
                  {"contentType", p.contentType.toStdString()},
                  {"size", p.data.size()}};
        // A null name leaves the member out, while an empty one is recorded as "".
        if (!p.fileName.isNull())
            part["fileName"] = p.fileName.toStdString();
        parts.push_back(part);
    }
    return Json{{"parts", parts}};
}
// The request as a server that ignores paging reads it: its "offset" is 0.
HttpRequest withoutOffset(const HttpRequest &request)
{
    // Works on a copy; the caller's request keeps its offset.
    HttpRequest first = request;
    if (request.path == QLatin1String("/api/2.0/rpc")) {
        Json body = Json::parse(request.body.toStdString(), nullptr, false);
        if (body.is_object() && body.contains("params") && body["params"].is_object() &&
            body["params"].contains("offset"))
            body["params"]["offset"] = 0;
        // A body that does not parse stays as it was sent, so the handler still answers it with
        // its own parse error.
        if (!body.is_discarded())
            first.body = QByteArray::fromStdString(body.dump());
    }
    first.query.removeAllQueryItems(QStringLiteral("offset"));
    return first;
}
} // namespace

DevServer::DevServer(QObject *parent)
    : QObject(parent)
    , m_realtime(std::make_unique<RealtimeHub>(this))
    , m_rooms(std::make_unique<RoomHub>(this))
    , m_ai(new AiAnswers(this))
{
    registerAuthMethods(m_methods);
    registerActorMethods(m_methods);
    registerReactionMethods(m_methods);
    registerLinkMethods(m_methods);
    registerNotificationMethods(m_methods);
    registerPageMethods(m_methods);
    // The handlers capture `this` and are set up here, but nothing reaches them before start()
    // listens.
    m_http.setHandler([this](const HttpRequest &r, std::shared_ptr<HttpReplier> replier) {
        handle(r, std::move(replier));
    });
    m_http.setUpgradeHandler([this](const HttpRequest &r, HttpConnection *c) {
        if (m_options.verbose)
            std::fprintf(stderr, "[devserver] upgrade %s\n", qPrintable(r.path));
        Json query = Json::object();
        for (const auto &item : r.query.queryItems(QUrl::FullyDecoded))
            query[item.first.toStdString()] = item.second.toStdString();
        const QString key = QStringLiteral("GET ") + r.path;
        // Recorded before any fault is looked up, so a handshake that is held back shows up in the
        // record at once.
        m_faults.record({key, query, FaultControl::redactHeaders(r.headers)});
        const std::optional<FaultRule> fault = m_faults.takeUpgrade(key);
        if (!fault) {
            upgrade(r, c);
            return;
        }
        // The handshake waits; the client may give up on it meanwhile.
        auto later = [this, request = r, connection = QPointer<HttpConnection>(c)] {
            if (connection)
                upgrade(request, connection);
        };
        // "hold" waits for releaseHeld(); a rule of any other mode only delays the handshake by
        // delayMs.
        if (fault->mode == QLatin1String("hold"))
            m_held.append(later);
        else
            QTimer::singleShot(fault->delayMs, this, later);
    });
    m_http.setBodyLimit([](const QString &path) {
        return path == QLatin1String("/api/2.0/rest/upload") ? kUploadBodyLimit : kRpcBodyLimit;
    });
}

DevServer::~DevServer() = default;

// Every path but "/rtc" goes to the realtime hub, unknown ones included.
void DevServer::upgrade(const HttpRequest &request, HttpConnection *connection)
{
    if (request.path == QLatin1String("/rtc"))
        m_rooms->handleUpgrade(request, connection);
    else
        m_realtime->handleUpgrade(request, connection);
}

int DevServer::releaseHeld()
{
    // The list is emptied before anything runs, so an action that holds something new adds to a
    // fresh list and not to the one being walked.
    const QList<std::function<void()>> held = std::exchange(m_held, {});
    for (const std::function<void()> &go : held)
        go();
    // Counts the actions run, including handshakes whose client has gone.
    return int(held.size());
}

// The order matters: the folder before the certificate and the database that go into it, TLS
// before listening, and the store opened and seeded before the first request can arrive. On false,
// *error says which step failed.
bool DevServer::start(const DevServerOptions &options, QString *error)
{
    m_options = options;
    if (m_options.dataDir.isEmpty()) {
        *error = QStringLiteral("no data folder given");
        return false;
    }
    // Creates the data folder as well, since the files folder lies inside it.
    QDir().mkpath(filesDir());
    if (!m_options.plainHttp) {
        const Certificate cert = loadOrMakeCertificate(
            m_options.dataDir, QDateTime::currentDateTimeUtc(), nullptr, m_options.host);
        if (!cert.error.isEmpty()) {
            *error = cert.error;
            return false;
        }
        // Set only with TLS, so it points at a certificate the running server really presents.
        m_caPath = cert.certPath;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(cert.certificate);
        tls.setPrivateKey(cert.key);
        // The server does not ask clients for a certificate of their own.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        // Names HTTP/1.1 as the only protocol, so a client that also offers HTTP/2 does not settle
        // on that.
        tls.setAllowedNextProtocols({QByteArray(QSslConfiguration::NextProtocolHttp1_1)});
        m_http.setTls(tls);
    }
    if (!m_store.open(QDir(m_options.dataDir).filePath(QStringLiteral("devserver.sqlite")), error))
        return false;
    // Only an empty store is seeded, so a restart on the same folder keeps what was changed.
    if (m_options.seed == QLatin1String("demo") && m_store.isEmpty())
        seedDemo(m_store, filesDir());
    // Needs the open store and has to run before the server listens, while no client can be in a
    // room yet.
    m_rooms->clearStaleMeetingFlags();
    if (!m_http.listen(m_options.host, m_options.port)) {
        *error = m_http.errorString();
        return false;
    }
    return true;
}

// Asks the listener and not the options for the port.
quint16 DevServer::port() const
{
    return m_http.port();
}

QString DevServer::site() const
{
    const QString host = m_options.host.contains(QLatin1Char(':'))
                             ? QLatin1Char('[') + m_options.host + QLatin1Char(']')
                             : m_options.host;
    return (m_options.plainHttp ? QStringLiteral("http://") : QStringLiteral("https://")) + host +
           QLatin1Char(':') + QString::number(port());
}

QString DevServer::filesDir() const
{
    return QDir(m_options.dataDir).filePath(QStringLiteral("files"));
}

// With no users there is nothing to send, and the hub is not called at all.
void DevServer::pushToUsers(const QList<qint64> &userIds, const Json &frame)
{
    if (!userIds.isEmpty())
        m_realtime->push(userIds, frame);
}

// Returns the only plain copy of the id; the row has its hash and an expiry 600 seconds, or ten
// minutes, ahead.
QString DevServer::createTmpsid(qint64 userId)
{
    const QString tmpsid = randomSecret();
    m_store.exec(QStringLiteral("INSERT INTO tmpsids (hash, user_id, expires_at) VALUES (?, ?, ?)"),
                 {hashOf(tmpsid), userId, nowSeconds() + 600});
    return tmpsid;
}

// The client gets base64 of a JSON object with the user id and the plain token, which is the form
// userForAuthorization takes apart. Changing one side means changing the other.
QString DevServer::makeSession(qint64 userId)
{
    const QString token = randomSecret();
    m_store.exec(
        QStringLiteral("INSERT INTO sessions (token_hash, user_id, created_at) VALUES (?, ?, ?)"),
        {hashOf(token), userId, nowSeconds()});
    const Json sid{{"userId", userId}, {"token", token.toStdString()}};
    return QString::fromLatin1(QByteArray::fromStdString(sid.dump()).toBase64());
}

// Returns 0 for "no user". The token finds the session, and the user id sent with it must also be
// the session's owner, so a valid token with another id is refused.
qint64 DevServer::userForSession(const QString &userIdText, const QString &token,
                                 QString *sessionHash)
{
    bool ok = false;
    const qint64 userId = userIdText.toLongLong(&ok);
    if (!ok || token.isEmpty())
        return 0;
    const QString hash = hashOf(token);
    const auto owner =
        m_store.scalar(QStringLiteral("SELECT user_id FROM sessions WHERE token_hash = ?"), {hash});
    if (!owner || owner->toLongLong() != userId)
        return 0;
    // Written on success only; the caller's string is untouched when the session is refused.
    if (sessionHash)
        *sessionHash = hash;
    return userId;
}

// Each malformed part leads to 0, the same answer as a missing header, so callers need a single
// test.
qint64 DevServer::userForAuthorization(const QByteArray &header, QString *sessionHash)
{
    if (!header.startsWith("Bearer "))
        return 0;
    // Without the abort option Qt would skip characters that are not base64 and decode the rest.
    const auto decoded = QByteArray::fromBase64Encoding(header.mid(7).trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return 0;
    const Json sid = Json::parse(decoded.decoded.toStdString(), nullptr, false);
    if (!sid.is_object() || !sid.contains("token") || !sid["token"].is_string() ||
        !sid.contains("userId"))
        return 0;
    // The id may be a number or a string: 7 and "7" name the same user. Anything else becomes
    // empty text, which userForSession cannot read as a number.
    const Json &user = sid["userId"];
    const QString userText = user.is_string() ? QString::fromStdString(user.get<std::string>())
                             : user.is_number_integer() ? QString::number(user.get<qint64>())
                                                        : QString();
    return userForSession(userText, QString::fromStdString(sid["token"].get<std::string>()),
                          sessionHash);
}

// Success is an empty failure->reason. The returned null says nothing by itself, as a method may
// return null too.
Json DevServer::callMethod(CallContext &ctx, const QString &method, const Json &params,
                           bool batchItem, RpcError *failure)
{
    // handleRpc takes apart the outer batch itself, so "batch" comes here only as an item inside
    // one.
    if (batchItem && method == QLatin1String("batch")) {
        *failure = {QStringLiteral("invalidParams"), QStringLiteral("A batch cannot hold a batch")};
        return nullptr;
    }
    const auto it = m_methods.find(method.toStdString());
    if (it == m_methods.end()) {
        *failure = {QStringLiteral("methodNotFound"),
                    QStringLiteral("Method not found: ") + method};
        return nullptr;
    }
    // A user id of 0 means the request had no valid session.
    if (it->second.needsSession && ctx.userId == 0) {
        *failure = {QStringLiteral("notAuthorized"), QStringLiteral("Not authorized"), 401};
        return nullptr;
    }
    // The order of the handlers counts: a JSON exception is also a std::exception. One thrown by
    // reading a missing or wrongly typed member is blamed on the caller as invalidParams, while
    // other exceptions become "internal" with status 500.
    try {
        // Handlers get an object even when the call sent null, so they can look up members without
        // testing for it.
        Json result = it->second.handler(ctx, params.is_null() ? Json::object() : params);
        return result;
    } catch (const RpcError &e) {
        *failure = e;
    } catch (const nlohmann::json::exception &e) {
        *failure = {QStringLiteral("invalidParams"), QString::fromUtf8(e.what())};
    } catch (const std::exception &e) {
        *failure = {QStringLiteral("internal"), QString::fromUtf8(e.what()), 500};
    }
    return nullptr;
}

// *method and *id are set only once the envelope has passed its checks; the earlier error replies
// are built without them.
HttpResponse DevServer::handleRpc(const HttpRequest &request, QString *method, Json *id)
{
    if (request.method != "POST")
        return HttpResponse::json(405, rpcErrorBody(nullptr, {QStringLiteral("invalidRequest"),
                                                              QStringLiteral("Use POST")}));
    const Json body = Json::parse(request.body.toStdString(), nullptr, false);
    if (body.is_discarded())
        return HttpResponse::json(400, rpcErrorBody(nullptr, {QStringLiteral("parseError"),
                                                              QStringLiteral("Parse error")}));
    // An id may be a string, a number or null, and params an object or null. An object that fails
    // still gets its id echoed, so the client can match the reply.
    if (!body.is_object() || body.value("jsonrpc", Json()) != "2.0" || !body.contains("method") ||
        !body["method"].is_string() ||
        (body.contains("params") && !body["params"].is_object() && !body["params"].is_null()) ||
        (body.contains("id") && !body["id"].is_string() && !body["id"].is_number() &&
         !body["id"].is_null()))
        return HttpResponse::json(400,
                                  rpcErrorBody(body.is_object() ? body.value("id", Json()) : Json(),
                                               {QStringLiteral("invalidRequest"),
                                                QStringLiteral("Not a JSON-RPC 2.0 request")}));
    *id = body.value("id", Json());
    *method = QString::fromStdString(body["method"].get<std::string>());
    CallContext ctx{*this, m_store};
    // A bad or missing header is no error yet: the user is 0, and callMethod refuses the methods
    // that need a session. That lets sign-in calls through.
    ctx.userId = userForAuthorization(request.header("authorization"), &ctx.sessionHash);
    ctx.site = site();
    RpcError failure;
    Json params = body.value("params", Json::object());
    // Tested before the list is looked at, so a batch without a session is refused as a whole,
    // even if its methods need none.
    if (*method == QLatin1String("batch")) {
        if (ctx.userId == 0)
            return HttpResponse::json(401, rpcErrorBody(*id, {QStringLiteral("notAuthorized"),
                                                              QStringLiteral("Not authorized")}));
        // Null params have no "list" and are refused here as well.
        if (!params.contains("list") || !params["list"].is_array() ||
            params["list"].size() > kMaxBatchItems)
            return HttpResponse::json(
                200,
                rpcErrorBody(*id, {QStringLiteral("invalidParams"),
                                   QStringLiteral("list must be an array of at most 50 calls")}));
        Json items = Json::array();
        // Each item adds exactly one entry, in the order sent, and a failing item does not stop
        // the ones after it.
        for (const Json &item : params["list"]) {
            Json out = Json::object();
            RpcError itemFailure;
            Json result;
            QString itemMethod;
            // Stricter than the outer request: an item's params may be left out but not be null.
            // The entry for a malformed item has no "method".
            if (!item.is_object() || !item.contains("method") || !item["method"].is_string() ||
                (item.contains("params") && !item["params"].is_object())) {
                itemFailure = {QStringLiteral("invalidParams"),
                               QStringLiteral("Malformed batch item")};
            } else {
                itemMethod = QString::fromStdString(item["method"].get<std::string>());
                out["method"] = itemMethod.toStdString();
                // Items are matched against the fault rules by their own method name. A faulted
                // item is never run, so it changes nothing in the store.
                if (const auto fault = m_faults.take(itemMethod, {}, true))
                    itemFailure = {
                        fault->reason.isEmpty() ? QStringLiteral("internal") : fault->reason,
                        fault->message.isEmpty() ? QStringLiteral("internal") : fault->message};
                else
                    result = callMethod(ctx, itemMethod, item.value("params", Json::object()), true,
                                        &itemFailure);
            }
            // The entry has either "result" or "error", decided by whether a reason was set.
            if (itemFailure.reason.isEmpty()) {
                out["result"] = result;
            } else {
                out["error"] = {{"message", itemFailure.message.toStdString()},
                                {"data", {{"reason", itemFailure.reason.toStdString()}}}};
            }
            items.push_back(out);
        }
        return HttpResponse::json(
            200, Json{{"jsonrpc", "2.0"}, {"id", *id}, {"result", {{"list", items}}}});
    }
    const Json result = callMethod(ctx, *method, params, false, &failure);
    // The failure carries its own HTTP status, such as 401 for a missing session; batch items have
    // no status of their own, and the whole batch is answered with 200.
    if (!failure.reason.isEmpty())
        return HttpResponse::json(failure.httpStatus, rpcErrorBody(*id, failure));
    return HttpResponse::json(200, Json{{"jsonrpc", "2.0"}, {"id", *id}, {"result", result}});
}

// The replier is shared because several modes answer later, from a timer or from releaseHeld(),
// after this call has returned.
void DevServer::handle(const HttpRequest &request, std::shared_ptr<HttpReplier> replier)
{
    if (m_options.verbose)
        std::fprintf(stderr, "[devserver] %s %s\n", request.method.constData(),
                     qPrintable(request.path));
    // Handled before recording and faults, so tests can still steer a server whose other paths all
    // fail. Without testControl the paths answer like unknown ones.
    if (request.path.startsWith(QLatin1String("/_test/"))) {
        replier->send(m_options.testControl
                          ? handleControl(request)
                          : HttpResponse::json(404, Json{{"message", "Not found"}}));
        return;
    }
    QString rpcMethod;
    Json params = Json::object();
    Json rpcId;
    const bool isRpc = request.path == QLatin1String("/api/2.0/rpc");
    if (isRpc) {
        const Json body = Json::parse(request.body.toStdString(), nullptr, false);
        // Read here only for the record and the fault lookup; handleRpc parses the body again and
        // checks it fully. A body without a usable method keeps rpcMethod empty and is recorded as
        // "POST /api/2.0/rpc".
        if (body.is_object() && body.contains("method") && body["method"].is_string()) {
            rpcMethod = QString::fromStdString(body["method"].get<std::string>());
            params = body.value("params", Json::object());
            rpcId = body.value("id", Json());
        }
    }
    const QString httpKey = QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
    Json restBody;
    if (request.path == QLatin1String("/api/2.0/rest/upload")) {
        params = uploadSummary(request);
    } else if (!isRpc) {
        // Other requests record their query as the server decoded it, and
        // their JSON body.
        for (const auto &item : request.query.queryItems(QUrl::FullyDecoded))
            params[item.first.toStdString()] = item.second.toStdString();
        if (!request.body.isEmpty()) {
            restBody = Json::parse(request.body.toStdString(), nullptr, false);
            // A discarded value is a parser's marker and not data, so a body that is not JSON is
            // recorded as null.
            if (restBody.is_discarded())
                restBody = Json();
        }
    }
    // Redacted before it is stored, and recorded before the fault is taken, so requests that are
    // never answered are listed too.
    m_faults.record(
        {isRpc && !rpcMethod.isEmpty() ? rpcMethod : httpKey, FaultControl::redactParams(params),
         FaultControl::redactHeaders(request.headers), FaultControl::redactParams(restBody)});
    // An RPC call is looked up by its method name alone, other requests by "METHOD path", so the
    // path of the RPC endpoint matches no rule.
    const std::optional<FaultRule> fault = m_faults.take(rpcMethod, isRpc ? QString() : httpKey);
    if (!fault) {
        answer(request, replier, false);
        return;
    }
    const FaultRule &f = *fault;
    const QString reason = f.reason.isEmpty() ? QStringLiteral("internal") : f.reason;
    const QString message = f.message.isEmpty() ? QStringLiteral("Injected failure") : f.message;
    if (f.mode == QLatin1String("stall"))
        return; // the replier is dropped unanswered; the connection stays open
    // The request takes effect now and only its answer waits, unlike "delay" below, where the
    // request itself is not handled until the time is up.
    if (f.mode == QLatin1String("late")) {
        const HttpResponse response = route(request);
        QTimer::singleShot(f.delayMs, this, [replier, response] { replier->send(response); });
        return;
    }
    // A correct answer, sent at the rule's rate.
    if (f.mode == QLatin1String("slow")) {
        HttpResponse response = route(request);
        response.bytesPerSecond = f.bytesPerSecond;
        replier->send(response);
        return;
    }
    // Each page request gets the first page again, as from a server that ignores the offset.
    if (f.mode == QLatin1String("samePage")) {
        answer(withoutOffset(request), replier, false);
        return;
    }
    if (f.mode == QLatin1String("endless")) {
        HttpResponse start;
        // Opens a JSON string that is never closed, so whatever follows as filler is still part of
        // one unfinished value.
        start.body = isRpc ? R"({"jsonrpc": "2.0", "result": {"filler": ")" : R"({"filler": ")";
        replier->endless(start, f.contentLength);
        return;
    }
    if (f.mode == QLatin1String("delay")) {
        QTimer::singleShot(f.delayMs, this,
                           [this, request, replier] { answer(request, replier, false); });
        return;
    }
    if (f.mode == QLatin1String("hold")) {
        // Request and replier are copied into the action, which keeps the connection's answer open
        // until releaseHeld() runs it.
        m_held.append([this, request, replier] { answer(request, replier, false); });
        return;
    }
    HttpResponse response;
    if (f.mode == QLatin1String("status") || f.mode == QLatin1String("rpcError")) {
        // "rpcError" is an error inside a successful HTTP answer, while "status" fails at the HTTP
        // level too. The body follows the kind of request, so clients find the message where they
        // expect it.
        response = HttpResponse::json(f.mode == QLatin1String("rpcError") ? 200 : f.status,
                                      isRpc ? rpcErrorBody(rpcId, {reason, message})
                                            : Json{{"message", message.toStdString()}});
    } else if (f.mode == QLatin1String("malformed")) {
        // Ends in the middle of an array, so no JSON parser can accept it.
        response.body = R"({"jsonrpc": "2.0", "result": {"unterminated": [1, 2,)";
    } else if (f.mode == QLatin1String("cut") || f.mode == QLatin1String("stallBody")) {
        // Both modes start from the real answer and return here, so the rule's own body, type and
        // location below do not apply to them.
        answer(request, replier, f.mode == QLatin1String("cut"),
               f.mode == QLatin1String("stallBody"));
        return;
    }
    // A body or content type in the rule replaces the body built above.
    if (!f.body.isEmpty() || !f.contentType.isEmpty()) {
        response.body = f.body;
        if (!f.contentType.isEmpty())
            response.contentType = f.contentType;
    }
    // Lets a rule with a redirect status say where to go.
    if (!f.location.isEmpty())
        response.headers.append({"Location", f.location});
    if (f.mode == QLatin1String("status") || f.mode == QLatin1String("malformed") ||
        f.mode == QLatin1String("rpcError"))
        response.status = f.mode == QLatin1String("status") ? f.status : 200;
    replier->send(response);
}

// The request is carried out in full first, even when the answer is then cut or stalled. The
// client may thus see a failure although the change was made.
void DevServer::answer(const HttpRequest &request, std::shared_ptr<HttpReplier> replier, bool cut,
                       bool stallBody)
{
    const HttpResponse response = route(request);
    if (cut)
        replier->cut(response);
    else if (stallBody)
        replier->stallBody(response);
    else
        replier->send(response);
}

// The first match wins, so the download and avatar prefixes have to stand before the general
// "/api/1.0/" that would take them as well.
HttpResponse DevServer::route(const HttpRequest &request)
{
    HttpResponse response;
    QString method;
    Json id;
    const QString &path = request.path;
    if (path == QLatin1String("/api/2.0/rpc"))
        response = handleRpc(request, &method, &id);
    else if (path == QLatin1String("/api/2.0/rest/upload"))
        response = handleUpload(request);
    else if (path.startsWith(QLatin1String("/api/1.0/download/")))
        response = handleDownload(request, false);
    else if (path.startsWith(QLatin1String("/api/1.0/sip/download/")))
        response = handleDownload(request, true);
    else if (path.startsWith(QLatin1String("/api/1.0/avatars/")))
        response = handleAvatar(request);
    else if (path.startsWith(QLatin1String("/api/1.0/")))
        response = handleRest(request);
    else if (path.startsWith(QLatin1String("/auth/signin")))
        response = handleSignIn(request);
    else if (path == QLatin1String("/auth/logout"))
        response = handleLogoutPage(request);
    else if (path.startsWith(QLatin1String("/analytics/")))
        response = handleAnalytics(request);
    else
        response = HttpResponse::json(404, Json{{"message", "Not found"}});
    return response;
}

// Each control path returns on its own; a known path with the wrong method falls through to the
// 404 at the end.
HttpResponse DevServer::handleControl(const HttpRequest &request)
{
    // An empty body counts as {}, so requests without parameters need not send one.
    const Json body = request.body.isEmpty()
                          ? Json::object()
                          : Json::parse(request.body.toStdString(), nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return HttpResponse::json(400, Json{{"message", "body must be a JSON object"}});
    const QString &path = request.path;
    if (path == QLatin1String("/_test/faults") && request.method == "POST") {
        QString error;
        const auto rule = FaultRule::fromJson(body, &error);
        // A rule that cannot be read is not added, and its error text goes back to the test.
        if (!rule)
            return HttpResponse::json(400, Json{{"message", error.toStdString()}});
        m_faults.add(*rule);
        return HttpResponse::json(200, Json{{"ok", true}});
    }
    if (path == QLatin1String("/_test/release") && request.method == "POST")
        return HttpResponse::json(200, Json{{"released", releaseHeld()}});
    if (path == QLatin1String("/_test/reset") && request.method == "POST") {
        m_faults.reset();
        // Held requests are answered and not dropped. answer() does not look at the fault rules,
        // so none of them can be held again.
        releaseHeld();
        m_rooms->reset();
        // Running answers go on from the step where they were stalled; they are not cancelled.
        m_ai->setStalled(false);
        m_aiAgent = true;
        m_store.exec(QStringLiteral("DELETE FROM analytics"));
        return HttpResponse::json(200, Json{{"ok", true}});
    }
    if (path == QLatin1String("/_test/requests")) {
        Json list = Json::array();
        // Listed as recorded, with parameters and headers already redacted.
        for (const RecordedRequest &r : m_faults.recorded())
            list.push_back(Json{{"method", r.method.toStdString()},
                                {"params", r.params},
                                {"headers", r.headers},
                                {"body", r.body}});
        return HttpResponse::json(200, Json{{"list", list}});
    }
    if (path.startsWith(QLatin1String("/_test/room/"))) {
        int status = 200;
        // The hub may change the status through the pointer; 200 stands if it does not.
        const Json answer = m_rooms->control(path, body, &status);
        return HttpResponse::json(status, answer);
    }
    if (path == QLatin1String("/_test/ws/drop") && request.method == "POST")
        return HttpResponse::json(200, Json{{"dropped", m_realtime->dropAll()}});
    if (path == QLatin1String("/_test/ws/refuse") && request.method == "POST") {
        const int status = body.value("status", 401);
        // Only the two statuses of a refused sign-in are accepted; left out, it is 401, refused
        // once.
        if (status != 401 && status != 403)
            return HttpResponse::json(400, Json{{"message", "status must be 401 or 403"}});
        m_faults.refuseSockets(status, body.value("times", 1));
        return HttpResponse::json(200, Json{{"ok", true}});
    }
    if (path == QLatin1String("/_test/ws/push") && request.method == "POST") {
        // "raw" sends its text as it is, so clients meet frames that are not JSON.
        const bool raw = body.contains("raw") && body["raw"].is_string();
        // "raw" wins when both are given, and "frame" is then not checked.
        if (!raw && (!body.contains("frame") || !body["frame"].is_object()))
            return HttpResponse::json(400, Json{{"message", "frame must be an object"}});
        // Without a userId the list stays empty and is handed to the hub like that.
        QList<qint64> users;
        if (body.contains("userId") && body["userId"].is_number_integer())
            users.append(body["userId"].get<qint64>());
        QString text = raw ? QString::fromStdString(body["raw"].get<std::string>())
                           : QString::fromStdString(body["frame"].dump());
        // "padTo" pads the text with blanks to that many bytes: an oversized
        // message that is still valid JSON.
        if (body.contains("padTo") && body["padTo"].is_number_integer()) {
            const qint64 padTo = body["padTo"].get<qint64>();
            // The upper bound is 512 MiB, checked before any padding is allocated.
            if (padTo < 0 || padTo > 512LL * 1024 * 1024)
                return HttpResponse::json(400, Json{{"message", "padTo out of range"}});
            // Measured in UTF-8 bytes, and a blank is one byte: a text of 20 bytes with padTo 100
            // gets 80 blanks. A smaller padTo leaves the text as it is.
            if (padTo > text.toUtf8().size())
                text += QString(padTo - text.toUtf8().size(), QLatin1Char(' '));
        }
        return HttpResponse::json(200, Json{{"sent", m_realtime->pushText(users, text)}});
    }
    if (path == QLatin1String("/_test/ai/stall") && request.method == "POST") {
        // Running AI answers stop changing (true) or go on (false).
        const Json stall = body.value("stall", Json(true));
        if (!stall.is_boolean())
            return HttpResponse::json(400, Json{{"message", "stall must be a boolean"}});
        m_ai->setStalled(stall.get<bool>());
        // Stalling does not end a turn, so "running" still counts the stalled ones.
        return HttpResponse::json(200, Json{{"ok", true}, {"running", m_ai->runningCount()}});
    }
    if (path == QLatin1String("/_test/ai/agent") && request.method == "POST") {
        // The workspaces' "aiAgent" feature flag in "config/get".
        const Json on = body.value("aiAgent", Json(true));
        if (!on.is_boolean())
            return HttpResponse::json(400, Json{{"message", "aiAgent must be a boolean"}});
        // Stays as set until the next such request or a reset, which turns it on again.
        m_aiAgent = on.get<bool>();
        return HttpResponse::json(200, Json{{"ok", true}});
    }
    if (path == QLatin1String("/_test/ws/clients"))
        return HttpResponse::json(200, Json{{"list", m_realtime->clients()}});
    if (path == QLatin1String("/_test/tmpsid") && request.method == "POST") {
        const qint64 user = body.value("userId", qint64(0));
        // A missing userId becomes 0 and is looked up like any other id.
        if (!m_store.scalar(QStringLiteral("SELECT 1 FROM users WHERE id = ?"), {user}))
            return HttpResponse::json(404, Json{{"message", "no such user"}});
        return HttpResponse::json(200, Json{{"tmpsid", createTmpsid(user).toStdString()}});
    }
    if (path == QLatin1String("/_test/signin/auto") && request.method == "POST") {
        const qint64 user = body.value("userId", qint64(0));
        // 0 is let through without a lookup, as it stands for no user; any other id must exist
        // before it is kept.
        if (user != 0 &&
            !m_store.scalar(QStringLiteral("SELECT 1 FROM users WHERE id = ?"), {user}))
            return HttpResponse::json(404, Json{{"message", "no such user"}});
        m_autoSignInUser = user;
        return HttpResponse::json(200, Json{{"ok", true}});
    }
    if (path == QLatin1String("/_test/analytics")) {
        Json list = Json::array();
        // Ordered by id so that tests read the entries in a fixed order.
        QSqlQuery q = m_store.exec(QStringLiteral("SELECT path, body FROM analytics ORDER BY id"));
        while (q.next()) {
            // A stored body that is not JSON is listed as a plain string, so one odd entry does
            // not spoil the whole list.
            const Json parsed = Json::parse(q.value(1).toString().toStdString(), nullptr, false);
            list.push_back(
                Json{{"path", q.value(0).toString().toStdString()},
                     {"body",
                      parsed.is_discarded() ? Json(q.value(1).toString().toStdString()) : parsed}});
        }
        return HttpResponse::json(200, Json{{"list", list}});
    }
    return HttpResponse::json(404, Json{{"message", "Unknown control request"}});
}

} // namespace zeldev
