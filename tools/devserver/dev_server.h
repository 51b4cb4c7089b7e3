#pragma once

#include "dev_store.h"
#include "fault_control.h"
#include "http_server.h"
#include "rpc_context.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace zeldev {

class AiAnswers;
class RealtimeHub;
class RoomHub;

struct DevServerOptions
{
    // The address HTTPS and WSS listen on: loopback unless another address of
    // the machine is asked for (the certificate then names it too).
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 0;
    QString dataDir;
    QString seed = QStringLiteral("demo"); // "demo" or "none"
    bool testControl = false;
    bool verbose = false;
    // Plain HTTP and WS instead of HTTPS and WSS, for clients of a local
    // server without TLS; no certificate is made.
    bool plainHttp = false;
    // The address the forwarding server's peer connections gather their
    // candidates on (loopback unless another is asked for).
    QString mediaAddress = QStringLiteral("127.0.0.1");
    // The STUN and TURN servers a room's join answer names for its media
    // ([{"urls": [...], "username", "credential"}]); none by default.
    Json iceServers = Json::array();
};

// The local server of the service: HTTPS (or plain HTTP) JSON-RPC and REST, uploads and
// downloads, the realtime socket, the browser sign-in pages and, with test
// control, per-test faults. Runs on the thread that creates it.
class DevServer : public QObject
{
    Q_OBJECT
public:
    explicit DevServer(QObject *parent = nullptr);
    ~DevServer() override;

    bool start(const DevServerOptions &options, QString *error);
    QString site() const;                       // "https://HOST:PORT" ("http://" without TLS)
    QString caPath() const { return m_caPath; } // empty without TLS
    const DevServerOptions &options() const { return m_options; }
    quint16 port() const;

    DevStore &store() { return m_store; }
    FaultControl &faults() { return m_faults; }
    RealtimeHub &realtime() { return *m_realtime; }
    RoomHub &rooms() { return *m_rooms; }
    AiAnswers &aiAnswers() { return *m_ai; }
    // The "aiAgent" feature flag that "config/get" answers (a test may turn it off).
    bool aiAgent() const { return m_aiAgent; }
    void setAiAgent(bool on) { m_aiAgent = on; }
    QString filesDir() const;

    // Lets the requests and socket handshakes held by "hold" rules go on;
    // returns how many there were.
    int releaseHeld();

    // Pushes a realtime frame to every socket of the given users.
    void pushToUsers(const QList<qint64> &userIds, const Json &frame);
    // Makes a one-time temporary session for a user, as the sign-in page does.
    QString createTmpsid(qint64 userId);
    // Resolves "Bearer <session>" to a user; 0 when the session is not valid.
    qint64 userForAuthorization(const QByteArray &header, QString *sessionHash = nullptr);
    qint64 userForSession(const QString &userIdText, const QString &token,
                          QString *sessionHash = nullptr);
    QString makeSession(qint64 userId);

    // Answers one JSON-RPC call object (also used for batch items).
    Json callMethod(CallContext &ctx, const QString &method, const Json &params, bool batchItem,
                    RpcError *failure);

private:
    void handle(const HttpRequest &request, std::shared_ptr<HttpReplier> replier);
    void upgrade(const HttpRequest &request, HttpConnection *connection);
    // Answers the request normally, with the reply cut half-way, or with its
    // body stalled half-way.
    void answer(const HttpRequest &request, std::shared_ptr<HttpReplier> replier, bool cut,
                bool stallBody = false);
    HttpResponse route(const HttpRequest &request);
    HttpResponse handleRpc(const HttpRequest &request, QString *method, Json *id);
    HttpResponse handleControl(const HttpRequest &request);
    HttpResponse handleRest(const HttpRequest &request);
    HttpResponse handleUpload(const HttpRequest &request);
    HttpResponse handleDownload(const HttpRequest &request, bool sip);
    HttpResponse handleAvatar(const HttpRequest &request);
    HttpResponse handleAnalytics(const HttpRequest &request);
    HttpResponse handleSignIn(const HttpRequest &request);
    HttpResponse handleLogoutPage(const HttpRequest &request);

    DevServerOptions m_options;
    DevStore m_store;
    FaultControl m_faults;
    HttpServer m_http;
    std::unique_ptr<RealtimeHub> m_realtime;
    std::unique_ptr<RoomHub> m_rooms;
    AiAnswers *m_ai; // a child object
    RpcTable m_methods;
    QString m_caPath;
    // With test control, the sign-in page can pick this user without a click.
    qint64 m_autoSignInUser = 0;
    bool m_aiAgent = true;
    // What "hold" rules keep back until the test releases it.
    QList<std::function<void()>> m_held;
};

} // namespace zeldev
