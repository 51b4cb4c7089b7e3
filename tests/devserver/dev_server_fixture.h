#pragma once

#include "dev_server.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <memory>

class QWebSocket;

namespace zeldev {

// Starts the dev server in this process on a random loopback port with its
// data in a temporary folder, and speaks to it over real HTTPS with a client
// that trusts only the server's own certificate (or over plain HTTP, for a
// server started without TLS).
class DevServerFixture
{
public:
    explicit DevServerFixture(bool testControl = true, const QString &seed = QStringLiteral("demo"),
                              bool plainHttp = false);
    // A server started with these options (its data folder is the fixture's own).
    explicit DevServerFixture(DevServerOptions options);
    ~DevServerFixture();

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    DevServer &server() { return *m_server; }
    QString site() const { return m_server->site(); }
    QString dataDir() const { return m_dir.path(); }
    // TLS settings that trust the server's certificate in addition to the system store.
    QSslConfiguration tls() const { return m_tls; }
    // Stops the server (every socket goes, as when its process ends) and
    // starts it again on the same port and data; false when it did not start.
    bool restart();

private:
    QTemporaryDir m_dir;
    DevServerOptions m_options;
    std::unique_ptr<DevServer> m_server;
    QSslConfiguration m_tls;
    QString m_error;
};

struct HttpResult
{
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray contentType;
    QByteArray location;
    Json json; // the body as JSON, or discarded when it is not JSON
};

// The reason word of a JSON-RPC error reply (error.data.reason), or empty.
QString errorReason(const HttpResult &result);

// A plain HTTPS client for tests: every call waits for its reply.
class TestClient
{
public:
    explicit TestClient(DevServerFixture &fixture);

    HttpResult rpc(const QString &method, const Json &params = Json::object());
    HttpResult rpcRaw(const QByteArray &body);
    HttpResult send(const QByteArray &verb, const QString &path, const QByteArray &body = {},
                    const QList<QPair<QByteArray, QByteArray>> &headers = {});
    HttpResult control(const QString &path, const Json &body = Json::object());
    // Signs a demo user in through the browser pages and "auth/session/create".
    QString signIn(qint64 userId);
    // The realtime socket of the signed-in session, opened as the client opens
    // it; connected, or closed when the server refused it.
    std::unique_ptr<QWebSocket> openRealtime(const QString &deviceId = QStringLiteral("dev-1"));
    // The same with the handshake's parts given; an empty protocol sends none.
    std::unique_ptr<QWebSocket> openRealtime(const QString &userId, const QString &protocol,
                                             const QString &deviceId);

    void setSession(const QString &sid) { m_sid = sid; }
    QString session() const { return m_sid; }
    // Bounds how long a reply may take; 0 keeps Qt's default.
    void setTimeout(int ms) { m_timeoutMs = ms; }
    QNetworkAccessManager &network() { return m_nam; }

private:
    HttpResult run(QNetworkReply *reply);

    DevServerFixture &m_fixture;
    QNetworkAccessManager m_nam;
    QString m_sid;
    int m_timeoutMs = 0;
};

} // namespace zeldev
