/*
 * Keeps a WebSocket up across drops, driven by socket signals and timers. connect() starts an
 * attempt that builds the query, opens the socket and waits until success, an error, the timeout
 * or close() settles it. A failed attempt or a lost connection ends in handleDisconnect, which
 * arms the next retry with a growing delay. A generation number ties callbacks to their attempt,
 * so late ones from a closed or replaced socket do nothing. Text frames are decoded and passed to
 * the event stream.
 */
#include "api/ws/ws_api.h"

#include "api/api_reports.h"
#include "api/config.h"
#include "api/ws/event_stream.h"
#include "models/event_msg.h"
#include "utils/bounded_json.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "utils/platform.h"
#include "utils/tls_trust.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QHostAddress>
#include <QNetworkRequest>
#include <QPromise>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QWebSocket>

#include <stdexcept>

namespace zel {

namespace {

const Logger &wsLog()
{
    return slog();
}

bool isPlainHttpLoopback(const std::optional<QString> &site)
{
    if (!site)
        return false;
    const QUrl url(*site);
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

} // namespace

// The state of one socket, from the start of its attempt until forgetSocket() takes it away. The
// socket pointer stays null until the opener has returned.
struct WsApi::Connection
{
    quint64 generation = 0;
    QWebSocket *socket = nullptr;
    QString address;
    bool connected = false;
    bool dropped = false;
    Clock::TimerId connectTimer = 0;
};

WsApi::WsApi(QObject *parent)
    : QObject(parent)
    , m_random([] { return QRandomGenerator::global()->generateDouble(); })
{
    m_openSocket = [this](const QUrl &address, const QStringList &protocols) {
        // Made without a parent: forgetSocket() is what schedules its deletion.
        auto *socket = new QWebSocket;
        // Made on the first connection: a start that connects nothing never
        // initialises the TLS back end.
        if (!m_tls)
            m_tls = tlsWithExtraTrust();
        socket->setSslConfiguration(*m_tls);
        QNetworkRequest request(address);
        // Qt's handshake options drop names that hold "|", so the one
        // sub-protocol travels as a raw header.
        request.setRawHeader("Sec-WebSocket-Protocol",
                             protocols.join(QStringLiteral(", ")).toUtf8());
        socket->open(request);
        return socket;
    };
    m_buildQuery = [](QString userId) { return defaultQuery(std::move(userId)); };
}

WsApi::~WsApi()
{
    close();
}

QCoro::Task<WsApi::Query> WsApi::defaultQuery(QString userId)
{
    auto deviceTask = Config::deviceId();
    const QString deviceId = co_await std::move(deviceTask);
    auto versionTask = Config::getAppVersion();
    const QString version = co_await std::move(versionTask);
    co_return Query{{QStringLiteral("userId"), userId},
                    {QStringLiteral("deviceId"), deviceId},
                    {QStringLiteral("platform"), platformWord()},
                    {QStringLiteral("version"), version}};
}

QUrl WsApi::connectionAddress(const QString &realtimeApi, const Query &query,
                              const std::optional<QString> &currentSite)
{
    const QUrl base(realtimeApi);
    const QString scheme = base.scheme();
    if (!base.isValid() || base.host().isEmpty())
        throw std::runtime_error("the realtime address is not a valid address");
    // Plain "ws" passes only when the current site is itself plain http on this machine; with no
    // current site, "wss" is required.
    if (scheme != QLatin1String("wss") &&
        !(scheme == QLatin1String("ws") && isPlainHttpLoopback(currentSite)))
        throw std::runtime_error("the realtime address must use wss");
    // Encoded by hand because QUrl leaves a "+" in a query as it is, and many servers read that as
    // a space. The pairs userId=7 and version=1+2 become "userId=7&version=1%2B2"; StrictMode then
    // takes the text as already encoded.
    QByteArray encoded;
    for (const auto &[key, value] : query) {
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    QUrl url(realtimeApi + QStringLiteral("/ws"));
    url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    return url;
}

bool WsApi::isConnected() const
{
    return m_conn && m_conn->connected;
}

QCoro::Task<> WsApi::connect(QString realtimeApi, QString sid)
{
    if (realtimeApi != m_realtimeApi || sid != m_sid) {
        close();
        m_attempt = 0;
    }
    // Asked to connect again after a close: the socket comes back after drops too.
    m_closed = false;
    m_realtimeApi = std::move(realtimeApi);
    m_sid = std::move(sid);
    auto task = connectWithBackoff();
    co_await std::move(task);
}

QCoro::Task<> WsApi::connectWithBackoff()
{
    // One attempt at a time: with a socket present or an attempt under way, the call ends at once
    // and does not wait for the other's result.
    if (m_connecting || m_conn)
        co_return;
    m_connecting = true;
    // connect() can arrive during the pause before a retry. Left running, that timer would raise
    // m_attempt and start a second call later.
    if (m_retryTimer) {
        clock().cancelTimer(m_retryTimer);
        m_retryTimer = 0;
    }
    // Kept as a local copy: after each wait it is compared with m_generation to learn whether this
    // attempt is still the current one.
    const quint64 generation = ++m_generation;
    // The object may be destroyed while the coroutine is suspended, so self is tested before any
    // member is read.
    QPointer<WsApi> self(this);
    std::optional<WsFailure> failure;
    try {
        const WsToken token = toWsToken(m_sid);
        auto queryTask = m_buildQuery(token.userId);
        const Query query = co_await std::move(queryTask);
        // A close or a newer connect while the query was built drops this attempt.
        if (!self || generation != m_generation)
            co_return;
        const QUrl address = connectionAddress(m_realtimeApi, query, Config::currentSite());
        // In place before the socket opens, so that whichever outcome comes finds a promise to
        // finish; otherwise the wait below would not end.
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        m_attemptDone = promise;
        QFuture<void> done = promise->future();
        startSocket(generation, address, {token.protocol});
        co_await done;
        // Nothing is left to do here: the handler that settled the attempt has already dealt with
        // its result. The catch below covers errors thrown on the way, such as an unreadable
        // session token or a refused address.
        co_return;
    } catch (const std::exception &e) {
        failure = WsFailure::other(QString::fromUtf8(e.what()));
    }
    if (!self || generation != m_generation)
        co_return;
    failAttempt(generation, *failure);
}

void WsApi::startSocket(quint64 generation, const QUrl &address, const QStringList &protocols)
{
    // Created and given its timer before the socket is opened. If the opener throws, failAttempt()
    // still finds the record and cancels the timer.
    m_conn = std::make_unique<Connection>();
    m_conn->generation = generation;
    m_conn->address = address.toString();
    m_conn->connectTimer = clock().startTimer(kConnectTimeoutMs, [this, generation] {
        // The timer has fired, so its id is cleared and forgetSocket() will not cancel a spent
        // timer.
        if (m_conn && m_conn->generation == generation)
            m_conn->connectTimer = 0;
        failAttempt(generation,
                    WsFailure::timeout(QStringLiteral("the connect did not finish within 20 s")));
    });
    QWebSocket *socket = m_openSocket(address, protocols);
    // Qt would otherwise gather up to 2 GiB for one message from the server.
    socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
    m_conn->socket = socket;
    QObject::connect(socket, &QWebSocket::connected, this,
                     [this, generation] { onSocketConnected(generation); });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this, generation] { onSocketError(generation); });
    QObject::connect(socket, &QWebSocket::disconnected, this,
                     [this, generation] { onSocketDisconnected(generation); });
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, &WsApi::onTextFrame);
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, this, [](const QByteArray &bytes) {
        wsLog().info(QStringLiteral("Received Binary: %1 bytes").arg(bytes.size()));
    });
}

void WsApi::onSocketConnected(quint64 generation)
{
    if (!m_conn || m_conn->generation != generation || generation != m_generation)
        return;
    if (m_conn->connectTimer) {
        clock().cancelTimer(m_conn->connectTimer);
        m_conn->connectTimer = 0;
    }
    m_conn->connected = true;
    m_connecting = false;
    wsLog().info(QStringLiteral("[wss connected] ") + m_conn->address);
    // A success restores the full number of attempts and the shortest delay for the next outage.
    m_attempt = 0;
    onConnected();
    settleAttempt();
    Q_EMIT connectedChanged(true);
}

void WsApi::onSocketError(quint64 generation)
{
    if (!m_conn || m_conn->generation != generation)
        return;
    const WsFailure failure =
        WsFailure::fromSocket(m_conn->socket->error(), m_conn->socket->errorString());
    // Before the connection is up an error ends the attempt and settles its waiter; afterwards it
    // counts as a lost connection.
    if (!m_conn->connected) {
        failAttempt(generation, failure);
        return;
    }
    wsLog().info(QStringLiteral("[wss error] ") + failure.text);
    dropConnection(failure);
}

void WsApi::onSocketDisconnected(quint64 generation)
{
    if (!m_conn || m_conn->generation != generation)
        return;
    QWebSocket *socket = m_conn->socket;
    if (!m_conn->connected) {
        // Qt 6.4 may say "disconnected" before it names the socket error; the
        // error, when it comes, ends the attempt with its reason.
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                // If the error did come first, the record is gone or belongs to a newer attempt,
                // and this late call must not fail that one.
                if (!m_conn || m_conn->generation != generation || m_conn->connected)
                    return;
                failAttempt(generation, WsFailure::fromSocket(m_conn->socket->error(),
                                                              m_conn->socket->errorString()));
            },
            Qt::QueuedConnection);
        return;
    }
    if (socket->closeCode() != QWebSocketProtocol::CloseCodeNormal ||
        !socket->closeReason().isEmpty())
        wsLog().info(QStringLiteral("Connection to server closed: %1 [%2]")
                         .arg(int(socket->closeCode()))
                         .arg(socket->closeReason()));
    wsLog().info(QStringLiteral("[wss connection closed]"));
    dropConnection(std::nullopt);
}

WsApi::Frame WsApi::decodeFrame(const QString &text)
{
    const Json frame = parseJsonBounded(text.toStdString());
    if (frame.is_discarded())
        throw std::invalid_argument("the frame is not JSON, or nests too deep");
    if (!frame.is_object())
        throw ModelTypeError(QStringLiteral("EventMsg"), QStringLiteral("frame"),
                             QStringLiteral("Map"), jr::typeName(frame));
    return Frame{EventMsg::fromWsJson(frame), jr::textForm(frame, "type")};
}

void WsApi::onTextFrame(const QString &text)
{
    // A bad frame is reported and dropped; the connection stays open.
    try {
        Frame frame = decodeFrame(text);
        wsLog().info(
            QStringLiteral("[wss ") + frame.typeWord + QStringLiteral("] ") +
            (frame.event.type == EventMsgType::undefined ? QStringLiteral("ignore") : QString()));
        (m_stream ? *m_stream : eventsController()).add(std::move(frame.event));
    } catch (...) {
        wsLog().warning(QStringLiteral("[wss frame dropped] the frame is not a valid event"));
        reportUncaught(std::current_exception(), QStringLiteral("wss_frame"));
    }
}

// Ends an attempt that never connected. It is also reached from the catch in connectWithBackoff(),
// when there may be no socket yet. m_connecting has to be cleared before the retry, or
// connectWithBackoff() would return at once.
void WsApi::failAttempt(quint64 generation, const WsFailure &failure)
{
    if (generation != m_generation)
        return;
    wsLog().info(QStringLiteral("[wss connection error] ") + failure.text);
    forgetSocket();
    m_connecting = false;
    onDropped(failure, false);
    settleAttempt();
    handleDisconnect();
}

void WsApi::dropConnection(const std::optional<WsFailure> &error)
{
    if (!m_conn || m_conn->dropped)
        return;
    // Guards against a second report if another signal for the same socket arrives while the first
    // drop is being handled.
    m_conn->dropped = true;
    onDropped(error, true);
    // Done before the signal, so that slots asking isConnected() already get false.
    forgetSocket();
    Q_EMIT connectedChanged(false);
    handleDisconnect();
}

void WsApi::forgetSocket()
{
    if (!m_conn)
        return;
    // Moved out first, so a nested call finds no connection and returns.
    const std::unique_ptr<Connection> conn = std::move(m_conn);
    if (conn->connectTimer)
        clock().cancelTimer(conn->connectTimer);
    if (QWebSocket *socket = conn->socket) {
        // Signals are cut before the shutdown, so its own "disconnected" does not look like a
        // drop. An established socket closes with a handshake, any other is aborted. deleteLater()
        // is needed because this can run inside one of the socket's signals.
        socket->disconnect(this);
        if (conn->connected && socket->state() == QAbstractSocket::ConnectedState)
            socket->close();
        else
            socket->abort();
        socket->deleteLater();
    }
}

// Taking the promise out of the member means it is finished once, however many paths call this.
void WsApi::settleAttempt()
{
    if (const auto promise = std::exchange(m_attemptDone, nullptr))
        promise->finish();
}

void WsApi::close()
{
    m_closed = true;
    // Makes an attempt that is still building its query stale, so it stops when it resumes instead
    // of opening a socket after the close.
    ++m_generation;
    if (m_retryTimer) {
        clock().cancelTimer(m_retryTimer);
        m_retryTimer = 0;
    }
    // Read before forgetSocket(), which makes isConnected() false.
    const bool wasConnected = isConnected();
    forgetSocket();
    m_connecting = false;
    settleAttempt();
    if (wasConnected)
        Q_EMIT connectedChanged(false);
}

void WsApi::handleDisconnect()
{
    forgetSocket();
    if (m_closed)
        return;
    // After giving up no timer is left, but the count starts again at 0, so a later connect() with
    // the same values begins a new series.
    if (m_attempt >= kMaxAttempts) {
        wsLog().info(QStringLiteral("[wss reconnect] Max attempts reached, giving up"));
        report(QStringLiteral("gave_up"));
        m_attempt = 0;
        return;
    }
    const qint64 delay = wsBackoffMs(m_attempt, m_random());
    wsLog().info(QStringLiteral("[wss reconnect] Attempt %1/%2 in %3ms")
                     .arg(m_attempt + 1)
                     .arg(kMaxAttempts)
                     .arg(delay));
    if (m_retryTimer)
        clock().cancelTimer(m_retryTimer);
    m_retryTimer = clock().startTimer(delay, [this] {
        m_retryTimer = 0;
        // Raised when the retry begins, not when it is planned: the first retry is logged as
        // 1/5000 and waits with the delay for attempt 0.
        ++m_attempt;
        detached(connectWithBackoff(), QStringLiteral("wss_reconnect"));
    });
}

// The first connection of this object reports "connected", even after failed attempts; later ones
// report "restored" if an outage was recorded. The report reads the outage fields, so they are
// reset after it.
void WsApi::onConnected()
{
    if (!m_everConnected) {
        m_everConnected = true;
        report(QStringLiteral("connected"));
    } else if (m_isDown) {
        report(QStringLiteral("restored"));
    }
    m_isDown = false;
    m_connectFailedReported = false;
    m_failureCount = 0;
    m_outageStartMs = 0;
}

// Opens an outage at the first drop and counts the failures in it. If the connection is lost at
// 10000 ms, two retries fail and the next succeeds at 10500 ms, "restored" is reported with 3
// failures and 500 ms down. Failed connects are reported once until the next success, so retries
// do not flood the reports. Nothing is counted after a close().
void WsApi::onDropped(const std::optional<WsFailure> &error, bool lost)
{
    if (m_closed)
        return;
    if (!m_isDown) {
        m_isDown = true;
        m_outageStartMs = clock().monotonicMs();
    }
    ++m_failureCount;
    if (lost) {
        report(QStringLiteral("lost"), error ? QStringLiteral("error") : QStringLiteral("closed"));
    } else if (!m_connectFailedReported) {
        m_connectFailedReported = true;
        report(QStringLiteral("connect_failed"),
               error ? wsFailureReason(*error) : QStringLiteral("other"));
    }
}

void WsApi::report(const QString &state, const std::optional<QString> &reason)
{
    std::optional<qint64> downMs;
    // Without an outage the downtime stays empty, as for a first connection that succeeds at once.
    if (m_isDown || state == QLatin1String("restored"))
        downMs = clock().monotonicMs() - m_outageStartMs;
    ApiReports::current().realtimeSocket(state, m_failureCount, downMs, reason);
}

} // namespace zel
