#pragma once

#include "http_message.h"

#include <QList>
#include <QObject>
#include <QSet>

class QWebSocket;
class QWebSocketServer;

namespace zeldev {

class DevServer;
class HttpConnection;

// The realtime socket at "/ws": checks the upgrade request (query and the
// sub-protocol "userId|token"), refuses a wrong one with 401 or 403, and hands
// an accepted socket to QWebSocketServer, which answers with the offered
// sub-protocol. The server only ever sends JSON text frames.
class RealtimeHub : public QObject
{
    Q_OBJECT
public:
    explicit RealtimeHub(DevServer *server);
    ~RealtimeHub() override;

    void handleUpgrade(const HttpRequest &request, HttpConnection *connection);
    int push(const QList<qint64> &userIds, const Json &frame); // empty list: everyone
    int pushText(const QList<qint64> &userIds, const QString &text);
    int dropAll();
    Json clients() const;

Q_SIGNALS:
    void clientConnected(qint64 userId);

private:
    struct Client
    {
        QWebSocket *socket;
        qint64 userId;
        QString deviceId;
        QString platform;
        QString version;
    };
    struct Pending
    {
        qint64 userId;
        QString deviceId;
        QString platform;
        QString version;
        QString protocol;
    };
    void onNewConnection();

    DevServer *m_server;
    QWebSocketServer *m_ws;
    QList<Client> m_clients;
    QList<Pending> m_pending;
};

} // namespace zeldev
