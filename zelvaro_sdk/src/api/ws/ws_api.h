#pragma once

#include "api/ws/ws_failure.h"
#include "models/event_msg.h"
#include "utils/clock.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSslConfiguration>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWebSocket;
template <typename T> class QPromise;

namespace zel {

class EventsController;

// The realtime socket: keeps one WebSocket open to the selected workspace's
// realtime address, writes every text frame as an EventMsg to the event
// stream, and reconnects with back-off and jitter. The client never sends on it.
class WsApi : public QObject
{
    Q_OBJECT
public:
    using Query = QList<QPair<QString, QString>>;
    // Opens a socket on the address offering the sub-protocols; the caller owns it.
    using OpenSocket =
        std::function<QWebSocket *(const QUrl &address, const QStringList &protocols)>;
    using BuildQuery = std::function<QCoro::Task<Query>(QString userId)>;

    static constexpr int kMaxAttempts = 5000;
    static constexpr qint64 kConnectTimeoutMs = 20000;
    // The largest realtime message (and frame) read. A larger one is not
    // buffered: the socket closes with "message too big" (1009) and the
    // connection is made again, like after any other drop.
    static constexpr quint64 kMaxMessageBytes = 16 * 1024 * 1024;

    explicit WsApi(QObject *parent = nullptr);
    ~WsApi() override;

    // Connects to realtimeApi + "/ws" with the session token sid. New values
    // close the old socket and start counting attempts again; the same values
    // only make sure a connection is up or being made. Finishes when the first
    // connect attempt has ended either way.
    QCoro::Task<> connect(QString realtimeApi, QString sid);
    // Stops reconnecting and closes the socket.
    void close();

    bool isConnected() const;
    int attempt() const { return m_attempt; }
    bool isClosed() const { return m_closed; }

    // Seams for tests; production code uses the defaults.
    void setClock(Clock *clock) { m_clock = clock; }
    void setRandom(std::function<double()> random) { m_random = std::move(random); }
    void setOpenSocket(OpenSocket open) { m_openSocket = std::move(open); }
    void setBuildQuery(BuildQuery build) { m_buildQuery = std::move(build); }
    void setEventsController(EventsController *stream) { m_stream = stream; }
    // The TLS settings the default opener uses (the system store plus the
    // PEM file named by ZELVARO_EXTRA_CA, read on the first connection, unless
    // replaced).
    void setSslConfiguration(const QSslConfiguration &tls) { m_tls = tls; }

    // The query the client sends: userId, deviceId, platform, version.
    static QCoro::Task<Query> defaultQuery(QString userId);
    // realtimeApi + "/ws?" + the query, each value percent-encoded ("+" too).
    // Throws std::runtime_error unless the address is "wss", or "ws" while the
    // current site is plain "http" on a loopback host.
    static QUrl connectionAddress(const QString &realtimeApi, const Query &query,
                                  const std::optional<QString> &currentSite);

    // The event one text frame carries, and the frame's "type" as sent. Throws
    // when the frame is not a JSON object (nesting deeper than kMaxJsonDepth
    // counts as not JSON) or not an event.
    struct Frame
    {
        EventMsg event;
        QString typeWord;
    };
    static Frame decodeFrame(const QString &text);

Q_SIGNALS:
    // The connection came up or went down; for tests and diagnostics.
    void connectedChanged(bool connected);

private:
    struct Connection;

    QCoro::Task<> connectWithBackoff();
    void startSocket(quint64 generation, const QUrl &address, const QStringList &protocols);
    void onSocketConnected(quint64 generation);
    void onSocketError(quint64 generation);
    void onSocketDisconnected(quint64 generation);
    void onTextFrame(const QString &text);
    void failAttempt(quint64 generation, const WsFailure &failure);
    void dropConnection(const std::optional<WsFailure> &error);
    void forgetSocket();
    void settleAttempt();
    void handleDisconnect();
    void onConnected();
    void onDropped(const std::optional<WsFailure> &error, bool lost);
    void report(const QString &state, const std::optional<QString> &reason = std::nullopt);
    Clock &clock() const { return m_clock ? *m_clock : Clock::system(); }

    OpenSocket m_openSocket;
    BuildQuery m_buildQuery;
    Clock *m_clock = nullptr;
    std::function<double()> m_random;
    EventsController *m_stream = nullptr;
    std::optional<QSslConfiguration> m_tls;

    bool m_everConnected = false;
    bool m_isDown = false;
    bool m_connectFailedReported = false;
    qint64 m_outageStartMs = 0;
    qint64 m_failureCount = 0;
    QString m_realtimeApi;
    QString m_sid;
    std::unique_ptr<Connection> m_conn;
    std::shared_ptr<QPromise<void>> m_attemptDone;
    Clock::TimerId m_retryTimer = 0;
    bool m_connecting = false;
    bool m_closed = false;
    int m_attempt = 0;
    quint64 m_generation = 0;
};

} // namespace zel
