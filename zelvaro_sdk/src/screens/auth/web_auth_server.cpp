/*
 * Runs one browser sign-in over the loopback interface. listen() binds a random port and draws the
 * state; authenticate() opens the browser and suspends until m_done fires. Meanwhile each
 * connection's bytes reach onReadable(), which collects the request head, has isCallback() judge
 * it, and either refuses it or hands the address to finish(). The callback, the timeout and
 * cancel() all end in finish(), where the first one wins and an empty m_received stands for a
 * cancelled wait. callbackBase() and state() take their values from listen(), so a caller that
 * puts them in the browser address calls listen() before authenticate().
 */
#include "screens/auth/web_auth_server.h"

#include "app_localizations.h"
#include "core/app_binding.h"
#include "core/channel_call.h"
#include "core/open_url.h"
#include "utils/detached.h"
#include "zel_l10n.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <stdexcept>

namespace zel {

namespace {
// Content-Length counts the bytes of the encoded body, not characters. disconnectFromHost() closes
// only after the pending bytes are written, so the reply is not cut short.
void answer(QTcpSocket *socket, int status, const QByteArray &reason, const QByteArray &type,
            const QByteArray &body)
{
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    reply += "Content-Type: " + type + "\r\n";
    reply += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    reply += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    reply += body;
    socket->write(reply);
    socket->disconnectFromHost();
}

// The 32 bytes become 43 characters (256 bits at 6 per character, rounded up). The URL-safe
// alphabet without padding lets the state travel in a query without escaping.
QByteArray freshState()
{
    QByteArray bytes(WebAuthServer::kStateBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}
} // namespace

WebAuthServer::WebAuthServer(QObject *parent)
    : QObject(parent)
    , m_portSource([] {
        // bounded() leaves out its upper limit, hence the + 1: 59999 can still be drawn.
        return quint16(QRandomGenerator::system()->bounded(int(kPortMin), int(kPortMax) + 1));
    })
    , m_openBrowser(
          [](QString url) { return openUrlSafely(std::move(url), QStringLiteral("auth_sso")); })
    , m_raiseWindow([] {
        detached(
            []() -> QCoro::Task<> {
                try {
                    co_await invokeChannelMethod(QStringLiteral("zelvaro/window_to_front"),
                                                 QStringLiteral("activate"));
                } catch (...) {
                    // A window that cannot be raised does not stop the sign-in.
                }
            }(),
            QStringLiteral("auth_sso"));
    })
{}

WebAuthServer::~WebAuthServer()
{
    if (m_timer)
        clock().cancelTimer(m_timer);
    closeServers();
}

bool WebAuthServer::bindBoth(quint16 port)
{
    auto *v4 = new QTcpServer(this);
    if (!v4->listen(QHostAddress::LocalHost, port)) {
        delete v4;
        return false;
    }
    m_servers = {v4};
    auto *v6 = new QTcpServer(this);
    if (v6->listen(QHostAddress::LocalHostIPv6, port)) {
        m_servers.append(v6);
    } else {
        const bool noIpv6 = v6->serverError() == QAbstractSocket::UnsupportedSocketOperationError ||
                            v6->serverError() == QAbstractSocket::SocketAddressNotAvailableError;
        delete v6;
        // A machine without an IPv6 loopback still signs in over 127.0.0.1;
        // a port taken on ::1 is drawn again.
        if (!noIpv6) {
            closeServers();
            return false;
        }
    }
    // Connected only once the set of servers is settled, so a port given up halfway never handles
    // a connection.
    for (QTcpServer *server : std::as_const(m_servers))
        connect(server, &QTcpServer::newConnection, this, [this, server] { onConnection(server); });
    return true;
}

quint16 WebAuthServer::listen()
{
    // A repeated call drops the earlier port first. Port and state change only after a successful
    // bind, so the two belong to the same draw.
    closeServers();
    for (int attempt = 0; attempt < kBindAttempts; ++attempt) {
        const quint16 port = m_portSource();
        // A draw outside the range is skipped but still uses up one of the attempts, so a port
        // source that keeps returning bad values ends in the exception rather than an endless
        // loop.
        if (port < kPortMin || port > kPortMax)
            continue;
        if (bindBoth(port)) {
            m_port = port;
            m_state = freshState();
            return port;
        }
    }
    throw std::runtime_error("No loopback port could be bound for the sign-in callback");
}

QString WebAuthServer::callbackBase() const
{
    return QStringLiteral("http://localhost:") + QString::number(m_port);
}

bool WebAuthServer::isListening() const
{
    return !m_servers.isEmpty();
}

void WebAuthServer::closeServers()
{
    // close() stops accepting at once, while deletion waits for the event loop, because this can
    // run inside a signal that began at one of these servers' sockets.
    for (QTcpServer *server : std::as_const(m_servers)) {
        server->close();
        server->deleteLater();
    }
    m_servers.clear();
}

bool WebAuthServer::isCallback(const QByteArray &method, const QByteArray &target,
                               const QByteArray &hostHeader, quint16 port)
{
    // The target has to start with '/', since it is appended to a fixed host below; an absolute
    // address as target is refused here.
    if (method != "GET" || !target.startsWith('/'))
        return false;
    const QByteArray portText = ':' + QByteArray::number(port);
    // The port is part of the comparison. With port 8443, "LOCALHOST:8443" passes, while
    // "localhost" alone and "example.org:8443" do not.
    const QByteArray host = hostHeader.trimmed().toLower();
    if (host != "localhost" + portText && host != "127.0.0.1" + portText &&
        host != "[::1]" + portText)
        return false;
    // The host here is a mere placeholder that makes the target parseable; only the query is read
    // from it. Presence of "tmpsid" is enough, whatever its value.
    const QUrl url(QStringLiteral("http://localhost") + QString::fromLatin1(target),
                   QUrl::StrictMode);
    if (!url.isValid())
        return false;
    return QUrlQuery(url).hasQueryItem(QStringLiteral("tmpsid"));
}

bool WebAuthServer::isCallback(const QByteArray &method, const QByteArray &target,
                               const QByteArray &hostHeader, quint16 port, const QByteArray &state)
{
    // An empty state matches nothing, so before listen() has drawn one no request can pass.
    if (state.isEmpty() || !isCallback(method, target, hostHeader, port))
        return false;
    const QUrl url(QStringLiteral("http://localhost") + QString::fromLatin1(target),
                   QUrl::StrictMode);
    // All "state" items are collected, because a query may repeat a name: "state=a&state=a" gives
    // two entries and is refused even if both are right.
    const QStringList given =
        QUrlQuery(url).allQueryItemValues(QStringLiteral("state"), QUrl::FullyDecoded);
    return given.size() == 1 && constantTimeEquals(given.constFirst().toUtf8(), state);
}

bool WebAuthServer::constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    // The length is no secret (every state has the same); the bytes are
    // compared all the way through, whatever differs first.
    if (a.size() != b.size())
        return false;
    // Each XOR leaves a bit set where two bytes differ, and the OR keeps it: 'a' ^ 'b' is 3, so
    // the result stays non-zero whatever follows.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

QByteArray WebAuthServer::landingPage(const AppLocalizations &l10n)
{
    // Escaping comes before the line breaks are turned into tags; the other way round, "<br>"
    // itself would be escaped and shown as text.
    const QString title = l10n.authLandingTitle().toHtmlEscaped();
    const QString text =
        l10n.authLandingText().toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>\n"));
    const QString page =
        QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<title>") +
        title +
        QStringLiteral("</title>\n<style>html,body{margin:0;padding:0}"
                       "#text{display:flex;align-items:center;justify-content:center;"
                       "text-align:center;height:100vh;box-sizing:border-box;padding:2em;"
                       "font-size:2rem;font-family:-apple-system,BlinkMacSystemFont,Segoe UI,"
                       "Helvetica,Arial,sans-serif,Apple Color Emoji,Segoe UI Emoji,"
                       "Segoe UI Symbol}</style>\n</head>\n<body>\n<div id=\"text\">") +
        text +
        QStringLiteral("</div>\n<script>window.addEventListener('load',function(){"
                       "setTimeout(function(){window.close();},1);});</script>\n"
                       "</body>\n</html>\n");
    return page.toUtf8();
}

void WebAuthServer::onConnection(QTcpServer *server)
{
    // One newConnection signal can stand for several waiting sockets, so the queue is emptied.
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        // The reply must outlive the listening sockets and this server, which
        // both end with the callback: the socket goes once it is flushed and
        // closed, or after a few seconds in any case.
        socket->setParent(nullptr);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kSocketLingerMs, socket, &QObject::deleteLater);
        // With this server as context, reading stops when the server is destroyed, while the two
        // deletions above hang on the socket itself and still happen.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
    }
}

void WebAuthServer::onReadable(QTcpSocket *socket)
{
    // A request head may arrive in pieces, so what came so far is kept as a property of its own
    // socket until the blank line shows up. The size limit is checked first and therefore also
    // covers a large head that arrives complete.
    QByteArray buffer = socket->property("zelBuffer").toByteArray() + socket->readAll();
    if (buffer.size() > kMaxRequestBytes) {
        answer(socket, 431, "Request Header Fields Too Large", "text/plain", {});
        return;
    }
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("zelBuffer", buffer);
        return;
    }
    socket->setProperty("zelBuffer", QByteArray());
    // Splitting at '\n' leaves a '\r' at the end of each line, which trimmed() removes.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    QByteArray host;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "host")
            host = line.mid(colon + 1).trimmed();
    }
    const QByteArray method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    // A well-formed request line has three parts, as in "GET /?tmpsid=1&state=x HTTP/1.1". Once
    // the wait is over, even a correct callback gets the 404, so a reloaded page cannot deliver a
    // second result.
    if (m_done.isFired() || requestLine.size() != 3 ||
        !isCallback(method, target, host, m_port, m_state)) {
        answer(socket, 404, "Not Found", "text/plain", "Not found");
        Q_EMIT refused();
        return;
    }
    // The page is sent before finish(), which closes the servers and wakes the waiting coroutine.
    answer(socket, 200, "OK", "text/html", landingPage(ZelL10n::current()));
    finish(QStringLiteral("http://") + QString::fromLatin1(host) + QString::fromLatin1(target));
}

void WebAuthServer::finish(std::optional<QString> address)
{
    if (m_done.isFired())
        return;
    // The result is stored and the ports are closed before m_done fires, so whoever wakes on it
    // finds both settled. Nothing here re-arms m_done, so one object serves one sign-in.
    m_received = std::move(address);
    closeServers();
    m_done.fire();
}

void WebAuthServer::cancel()
{
    finish(std::nullopt);
}

QCoro::Task<QString> WebAuthServer::authenticate(QString browserUrl)
{
    // A server that already listens keeps its port and state, as browserUrl may have been built
    // from them.
    if (!isListening())
        listen();
    m_received.reset();
    // The server may be destroyed during either co_await. Members are touched after a resume only
    // once this pointer has been checked, and the wait itself uses a local copy of m_done.
    QPointer<WebAuthServer> self(this);
    OneShot done = m_done;
    m_timer = clock().startTimer(kTimeoutMs, [self] {
        if (self) {
            // The timer has run out, so its id is cleared and nobody cancels it later.
            self->m_timer = 0;
            self->finish(std::nullopt);
        }
    });
    auto openTask = m_openBrowser(browserUrl);
    const bool opened = co_await std::move(openTask);
    if (!self)
        throw PlatformException(QStringLiteral("CANCELED"), QStringLiteral("User canceled login"));
    // If the wait has already ended when the opener reports failure, that outcome counts and the
    // code goes on to the normal result below.
    if (!opened && !m_done.isFired()) {
        // Nothing can call back when no browser shows the sign-in page: the
        // attempt ends now instead of waiting out its time.
        if (m_timer) {
            clock().cancelTimer(m_timer);
            m_timer = 0;
        }
        finish(std::nullopt);
        throw PlatformException(QStringLiteral("BROWSER_UNAVAILABLE"),
                                QStringLiteral("The system browser could not be opened"));
    }
    co_await done.wait();
    if (!self)
        throw PlatformException(QStringLiteral("CANCELED"), QStringLiteral("User canceled login"));
    // Still set when the callback or cancel() ended the wait before the 600 s were up.
    if (m_timer) {
        clock().cancelTimer(m_timer);
        m_timer = 0;
    }
    closeServers();
    if (!m_received)
        throw PlatformException(QStringLiteral("CANCELED"), QStringLiteral("User canceled login"));
    m_raiseWindow();
    co_return QString(*m_received);
}

} // namespace zel
