/*
 * Runs a DevServer for tests and gives them blocking HTTP and WebSocket clients for it. The
 * fixture starts the server on its own directory and keeps the options and TLS settings that a
 * restart and the clients use. A TestClient refers to its fixture for both site and TLS, so the
 * fixture must outlive it. HTTP calls pass through send and run, which waits in a local event
 * loop, so a server in the same thread can still answer. signIn leaves the session id in the
 * client; later requests and the openRealtime overload that takes just a device id depend on it.
 */
#include "dev_server_fixture.h"

#include <QEventLoop>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

namespace zeldev {

namespace {

DevServerOptions optionsOf(bool testControl, const QString &seed, bool plainHttp)
{
    DevServerOptions options;
    options.testControl = testControl;
    options.seed = seed;
    options.plainHttp = plainHttp;
    return options;
}

} // namespace

DevServerFixture::DevServerFixture(bool testControl, const QString &seed, bool plainHttp)
    : DevServerFixture(optionsOf(testControl, seed, plainHttp))
{}

DevServerFixture::DevServerFixture(DevServerOptions options)
    : m_server(std::make_unique<DevServer>())
{
    options.dataDir = m_dir.path();
    const bool plainHttp = options.plainHttp;
    if (!m_server->start(options, &m_error))
        return;
    // The port actually in use replaces the requested one, so a restart comes back at the same
    // address and clients can keep their site.
    options.port = m_server->port();
    m_options = options;
    m_tls = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> cas = m_tls.caCertificates();
    // The server's authority is added to the system's certificates rather than replacing them;
    // over plain HTTP there is none to load.
    if (!plainHttp)
        cas += QSslCertificate::fromPath(m_server->caPath());
    m_tls.setCaCertificates(cas);
}

DevServerFixture::~DevServerFixture() = default;

bool DevServerFixture::restart()
{
    // The old server has to be gone before the new one starts, because both use the same port and
    // data directory.
    m_server.reset();
    m_server = std::make_unique<DevServer>();
    m_error.clear();
    return m_server->start(m_options, &m_error);
}

QString errorReason(const HttpResult &r)
{
    // The levels are checked from the outside in, since indexing a const Json with a missing key
    // is not allowed. A body that was not JSON gives an empty reason.
    if (!r.json.is_object() || !r.json.contains("error") || !r.json["error"].is_object() ||
        !r.json["error"].contains("data"))
        return {};
    return QString::fromStdString(r.json["error"]["data"].value("reason", std::string()));
}

TestClient::TestClient(DevServerFixture &fixture)
    : m_fixture(fixture)
{
    m_nam.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HttpResult TestClient::run(QNetworkReply *reply)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished will not emit the signal again, and the loop would never
    // end.
    if (!reply->isFinished())
        loop.exec();
    HttpResult r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.error = reply->error();
    r.body = reply->readAll();
    r.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    r.location = reply->rawHeader("Location");
    // Exceptions are off: a body that is not JSON gives a discarded value, for which is_object is
    // false.
    r.json = Json::parse(r.body.toStdString(), nullptr, false);
    reply->deleteLater();
    return r;
}

HttpResult TestClient::send(const QByteArray &verb, const QString &path, const QByteArray &body,
                            const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QNetworkRequest request(
        QUrl(path.startsWith(QLatin1String("http")) ? path : m_fixture.site() + path));
    request.setSslConfiguration(m_fixture.tls());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    if (m_timeoutMs > 0)
        request.setTransferTimeout(m_timeoutMs);
    if (!m_sid.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + m_sid.toLatin1());
    // Set last, so a caller's header replaces a default of the same name, Authorization included.
    for (const auto &h : headers)
        request.setRawHeader(h.first, h.second);
    return run(m_nam.sendCustomRequest(request, verb, body));
}

HttpResult TestClient::rpcRaw(const QByteArray &body)
{
    return send("POST", QStringLiteral("/api/2.0/rpc"), body);
}

HttpResult TestClient::rpc(const QString &method, const Json &params)
{
    const Json body{
        {"jsonrpc", "2.0"}, {"id", "t1"}, {"method", method.toStdString()}, {"params", params}};
    return rpcRaw(QByteArray::fromStdString(body.dump()));
}

HttpResult TestClient::control(const QString &path, const Json &body)
{
    // The session is put aside so that the control request carries no Authorization header, and
    // restored afterwards.
    const QString sid = m_sid;
    m_sid.clear();
    HttpResult r = send("POST", path, QByteArray::fromStdString(body.dump()));
    m_sid = sid;
    return r;
}

QString TestClient::signIn(qint64 userId)
{
    // Nothing has to listen here: redirects are not followed, and the temporary id is read from
    // the Location header alone.
    const QString returnUrl = QStringLiteral("http://localhost:4567?domain=x");
    const HttpResult redirect =
        rpc(QStringLiteral("auth/redirect/create"), Json{{"returnUrl", returnUrl.toStdString()}});
    if (redirect.status != 200)
        return {};
    QUrl page(QString::fromStdString(redirect.json["result"]["redirectUrl"].get<std::string>()));
    QUrlQuery query(page);
    query.addQueryItem(QStringLiteral("user"), QString::number(userId));
    page.setQuery(query);
    const HttpResult chosen = send("GET", page.toString());
    const QUrl callback(QString::fromLatin1(chosen.location));
    const QString tmpsid = QUrlQuery(callback).queryItemValue(QStringLiteral("tmpsid"));
    const HttpResult session =
        rpc(QStringLiteral("auth/session/create"), Json{{"tmpsid", tmpsid.toStdString()}});
    if (session.status != 200)
        return {};
    // Stored only at the end, so a refused sign-in leaves the client's earlier session in place.
    m_sid = QString::fromStdString(session.json["result"]["sid"].get<std::string>());
    return m_sid;
}

std::unique_ptr<QWebSocket> TestClient::openRealtime(const QString &userId, const QString &protocol,
                                                     const QString &deviceId)
{
    QString realtime = m_fixture.site();
    realtime.replace(0, 5, QStringLiteral("wss"));
    QUrl url(realtime + QStringLiteral("/ws"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("userId"), userId);
    query.addQueryItem(QStringLiteral("deviceId"), deviceId);
    query.addQueryItem(QStringLiteral("platform"), QStringLiteral("windows"));
    query.addQueryItem(QStringLiteral("version"), QStringLiteral("1.0.67"));
    url.setQuery(query);
    QNetworkRequest request(url);
    if (!protocol.isEmpty())
        request.setRawHeader("Sec-WebSocket-Protocol", protocol.toUtf8());
    auto socket = std::make_unique<QWebSocket>();
    socket->setSslConfiguration(m_fixture.tls());
    QEventLoop loop;
    QObject::connect(socket.get(), &QWebSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(socket.get(), &QWebSocket::disconnected, &loop, &QEventLoop::quit);
    // The loop ends on connection, on refusal or after this time, so the caller has to check the
    // state of the returned socket.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit); // a safety net, not a wait
    socket->open(request);
    loop.exec();
    return socket;
}

// Needs a session id first: unlike in run, parsing throws here, also on empty text. User 2 with
// token abc gives the protocol 2|abc.
std::unique_ptr<QWebSocket> TestClient::openRealtime(const QString &deviceId)
{
    // A session id is the base64 of {"userId", "token"}; the socket's protocol
    // carries "<userId>|<token>".
    const Json j = Json::parse(QByteArray::fromBase64(m_sid.toLatin1()).toStdString());
    const QString userId = QString::number(j["userId"].get<qint64>());
    const QString token = QString::fromStdString(j["token"].get<std::string>());
    return openRealtime(userId, userId + QLatin1Char('|') + token, deviceId);
}

} // namespace zeldev
