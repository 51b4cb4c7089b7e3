/*
 * Admits realtime sockets in two steps and then broadcasts to them. handleUpgrade checks the HTTP
 * request, stores who is connecting in m_pending and gives the raw socket to QWebSocketServer.
 * Once the handshake is done, onNewConnection finds that entry again by its sub-protocol and turns
 * it into a client. Pushes and the client listing work from m_clients, which a socket leaves when
 * it disconnects or when dropAll empties the list.
 */
#include "realtime_hub.h"

#include "dev_server.h"

#include <QSslSocket>
#include <QWebSocket>
#include <QWebSocketServer>

namespace zeldev {

RealtimeHub::RealtimeHub(DevServer *server)
    : QObject(server)
    , m_server(server)
    , m_ws(new QWebSocketServer(QStringLiteral("zelvaro-devserver"),
                                QWebSocketServer::NonSecureMode, this))
{
    connect(m_ws, &QWebSocketServer::newConnection, this, &RealtimeHub::onNewConnection);
}

RealtimeHub::~RealtimeHub()
{
    for (const Client &c : std::as_const(m_clients))
        c.socket->abort();
}

void RealtimeHub::handleUpgrade(const HttpRequest &request, HttpConnection *connection)
{
    // The reason follows from the status: 401 gives "notAuthorized", any other status
    // "accessDenied".
    auto refuseWith = [&](int status, const char *message) {
        connection->refuse(HttpResponse::json(
            status,
            Json{{"message", message},
                 {"error",
                  {{"message", message},
                   {"data", {{"reason", status == 401 ? "notAuthorized" : "accessDenied"}}}}}}));
    };
    if (request.path != QLatin1String("/ws")) {
        connection->refuse(HttpResponse::json(404, Json{{"message", "Not found"}}));
        return;
    }
    // Comes before the session checks, so a refusal set by a test also hits a request with a valid
    // session. Zero means that none is set.
    if (const int status = m_server->faults().takeSocketRefusal()) {
        refuseWith(status, "Refused by test control");
        return;
    }
    const QString protocol = QString::fromUtf8(request.header("sec-websocket-protocol")).trimmed();
    const qsizetype bar = protocol.indexOf(QLatin1Char('|'));
    // Exactly one sub-protocol may be offered, hence no comma. bar <= 0 covers both a missing bar
    // (-1) and an empty user id (0). "7|abc" splits into user "7" and token "abc".
    if (protocol.isEmpty() || protocol.contains(QLatin1Char(',')) || bar <= 0) {
        refuseWith(401, "Missing session");
        return;
    }
    const QString protoUser = protocol.left(bar);
    const qint64 userId = m_server->userForSession(protoUser, protocol.mid(bar + 1));
    if (userId == 0) {
        refuseWith(401, "Session is not valid");
        return;
    }
    // Fully decoded: a value holding "+" arrives as "%2B".
    auto value = [&](const char *key) {
        return request.query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    };
    Pending p{userId, value("deviceId"), value("platform"), value("version"), protocol};
    const QString queryUser = value("userId");
    if (queryUser != protoUser || p.deviceId.isEmpty() || p.platform.isEmpty() ||
        p.version.isEmpty()) {
        refuseWith(403, "The query does not match the session");
        return;
    }
    // The entry has to be stored before handleConnection, because onNewConnection drops a socket
    // that has no match here.
    m_pending.append(p);
    QStringList protocols;
    // setSupportedSubprotocols replaces the whole list, so it is rebuilt from all pending entries;
    // otherwise a handshake still under way would lose its protocol.
    for (const Pending &q : std::as_const(m_pending))
        protocols.append(q.protocol);
    m_ws->setSupportedSubprotocols(protocols);
    m_ws->handleConnection(connection->takeSocket());
}

void RealtimeHub::onNewConnection()
{
    while (QWebSocket *socket = m_ws->nextPendingConnection()) {
        const QString protocol = socket->subprotocol();
        qsizetype index = -1;
        for (qsizetype i = 0; i < m_pending.size(); ++i) {
            if (m_pending[i].protocol == protocol) {
                index = i;
                break;
            }
        }
        if (index < 0) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const Pending p = m_pending.takeAt(index);
        // nextPendingConnection returns a child of the QWebSocketServer; from here on the hub is
        // the parent.
        socket->setParent(this);
        m_clients.append(Client{socket, p.userId, p.deviceId, p.platform, p.version});
        // Searches by pointer, since indexes shift as other clients leave. After dropAll the
        // socket is no longer listed and the loop finds nothing.
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            for (qsizetype i = 0; i < m_clients.size(); ++i) {
                if (m_clients[i].socket == socket) {
                    m_clients.removeAt(i);
                    break;
                }
            }
            socket->deleteLater();
        });
        // Emitted after the client is listed, so a directly connected slot can already push to
        // this user.
        Q_EMIT clientConnected(p.userId);
    }
}

int RealtimeHub::push(const QList<qint64> &userIds, const Json &frame)
{
    return pushText(userIds, QString::fromStdString(frame.dump()));
}

// Counts sockets, not users: a user connected from two devices adds 2.
int RealtimeHub::pushText(const QList<qint64> &userIds, const QString &text)
{
    int sent = 0;
    for (const Client &c : std::as_const(m_clients)) {
        if (userIds.isEmpty() || userIds.contains(c.userId)) {
            c.socket->sendTextMessage(text);
            ++sent;
        }
    }
    return sent;
}

int RealtimeHub::dropAll()
{
    // The list is copied and cleared first because abort can emit disconnected, whose handler
    // removes from m_clients; the loop must not walk a list that changes under it.
    const QList<Client> clients = m_clients;
    m_clients.clear();
    for (const Client &c : clients) {
        c.socket->abort();
        c.socket->deleteLater();
    }
    return int(clients.size());
}

Json RealtimeHub::clients() const
{
    Json list = Json::array();
    for (const Client &c : m_clients)
        list.push_back(Json{{"userId", c.userId},
                            {"deviceId", c.deviceId.toStdString()},
                            {"platform", c.platform.toStdString()},
                            {"version", c.version.toStdString()}});
    return list;
}

} // namespace zeldev
