#pragma once

#include "http_message.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QSslSocket;
class QTcpServer;

namespace zeldev {

class HttpConnection;

// The one answer owed for one request. It may be given whole, cut half-way
// through the body, or never (a stall: the connection stays open and silent).
class HttpReplier
{
public:
    explicit HttpReplier(HttpConnection *connection);
    void send(const HttpResponse &response);
    // Sends the head and the first half of the body, then drops the connection.
    void cut(const HttpResponse &response);
    // Sends the head and the first half of the body, then stays silent with
    // the connection open.
    void stallBody(const HttpResponse &response);
    // Sends the head (with the declared Content-Length, or none when it is
    // negative) and the start of the body, then filler bytes for as long as
    // the peer reads them: a body that never ends.
    void endless(const HttpResponse &start, qint64 declaredLength);
    bool connected() const;

private:
    QPointer<HttpConnection> m_connection;
};

using HttpHandler = std::function<void(const HttpRequest &, std::shared_ptr<HttpReplier>)>;
// Called for a websocket upgrade request before its head is consumed. The
// handler either answers through the replier (refusal) or returns the socket's
// new owner by taking it with HttpConnection::takeSocket.
using UpgradeHandler = std::function<void(const HttpRequest &, HttpConnection *)>;

// HTTP/1.1 over TLS, or in the clear when no TLS settings were given:
// keep-alive, one request at a time per connection, Content-Length bodies
// only, bounded heads and bodies.
class HttpServer : public QObject
{
    Q_OBJECT
public:
    explicit HttpServer(QObject *parent = nullptr);
    ~HttpServer() override;

    // Serves TLS with these settings; without a call it serves plain HTTP.
    void setTls(const QSslConfiguration &config);
    bool usesTls() const { return m_tls.has_value(); }
    void setHandler(HttpHandler handler) { m_handler = std::move(handler); }
    void setUpgradeHandler(UpgradeHandler handler) { m_upgrade = std::move(handler); }
    // Largest body accepted for a path; larger ones are drained and refused with 413.
    void setBodyLimit(std::function<qint64(const QString &path)> limit)
    {
        m_bodyLimit = std::move(limit);
    }

    bool listen(const QString &host, quint16 port);
    quint16 port() const;
    QString errorString() const;

private:
    friend class HttpConnection;
    QTcpServer *m_server = nullptr;
    std::optional<QSslConfiguration> m_tls;
    HttpHandler m_handler;
    UpgradeHandler m_upgrade;
    std::function<qint64(const QString &)> m_bodyLimit;
};

class HttpConnection : public QObject
{
    Q_OBJECT
public:
    HttpConnection(HttpServer *server, QSslSocket *socket);
    ~HttpConnection() override;

    enum class Ending { Whole, Cut, Stall };
    void write(const HttpResponse &response, Ending ending);
    void write(const HttpResponse &response, bool cut)
    {
        write(response, cut ? Ending::Cut : Ending::Whole);
    }
    void writeRaw(const QByteArray &bytes, bool thenClose);
    void writeEndless(const HttpResponse &start, qint64 declaredLength);
    // Hands the socket, with the unread upgrade request still in it, to a new owner.
    QSslSocket *takeSocket();
    // Consumes the pending head and answers it (used to refuse an upgrade).
    void refuse(const HttpResponse &response);

private:
    void onReadyRead();
    void dispatch();
    void finishExchange();
    void pumpFile();
    void pace();

    enum class State { Head, Body, Drain, Busy };
    HttpServer *m_server;
    QSslSocket *m_socket;
    State m_state = State::Head;
    HttpRequest m_request;
    qint64 m_bodyLeft = 0;
    qint64 m_pendingHeadLength = 0;
    bool m_keepAlive = true;
    // The body from disk still being sent, if any.
    std::unique_ptr<QFile> m_file;
    qint64 m_fileLeft = 0;
    bool m_closeAfterFile = false;
    // An endless body: filler goes out whenever the socket drains.
    bool m_endless = false;
    // A paced body: the bytes it may still send before the next tick.
    QTimer *m_pace = nullptr;
    qint64 m_paceBytes = 0;
    qint64 m_budget = 0;
};

} // namespace zeldev
