#pragma once

#include "core/ui/one_shot.h"
#include "utils/clock.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace zel {

class AppLocalizations;

// The loopback HTTP server of one browser sign-in. It listens on 127.0.0.1 and
// ::1 only, on a port drawn from the system's cryptographic generator, and
// ends its wait with the first request that is the sign-in callback: a GET
// addressed to this port on a loopback host name whose query carries
// "tmpsid" and hands back this wait's "state". Any page open in a browser on
// the machine can reach the port; only the sign-in page the client opened
// knows the state. Anything else (a site icon, a scan, a forged callback)
// gets 404 and the wait goes on.
class WebAuthServer : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kPortMin = 2000;
    static constexpr quint16 kPortMax = 59999;
    static constexpr int kBindAttempts = 5;
    static constexpr qint64 kTimeoutMs = 600000;
    static constexpr int kMaxRequestBytes = 16384;
    static constexpr int kSocketLingerMs = 5000;
    // Random bytes in the state: 256 bits from the system's secure source.
    static constexpr int kStateBytes = 32;

    explicit WebAuthServer(QObject *parent = nullptr);
    ~WebAuthServer() override;

    // Draws a port and listens; another port when it is taken, up to five
    // draws. Throws std::runtime_error when none could be bound. Each call
    // draws a fresh state as well.
    quint16 listen();
    quint16 port() const { return m_port; }
    // "http://localhost:{port}".
    QString callbackBase() const;
    // The value the callback must carry back in "state" (base64url, no
    // padding); empty before listen().
    QString state() const { return QString::fromLatin1(m_state); }

    // Opens the browser address and waits for the callback; returns its full
    // address. Throws PlatformException("CANCELED") when none came in 600 s
    // or the wait was cancelled, and PlatformException("BROWSER_UNAVAILABLE")
    // at once when the browser could not be opened: no callback can come then.
    QCoro::Task<QString> authenticate(QString browserUrl);
    // Ends a running wait as if the time ran out.
    void cancel();
    bool isListening() const;

    // Whether a request has the callback's shape: a GET of this port on a
    // loopback host whose query carries "tmpsid".
    static bool isCallback(const QByteArray &method, const QByteArray &target,
                           const QByteArray &hostHeader, quint16 port);
    // Whether it is the callback of the wait whose state is given: the shape
    // above and exactly one "state" equal to it (compared in constant time).
    static bool isCallback(const QByteArray &method, const QByteArray &target,
                           const QByteArray &hostHeader, quint16 port, const QByteArray &state);
    // Equality of two byte strings in a time that does not depend on where
    // they differ.
    static bool constantTimeEquals(const QByteArray &a, const QByteArray &b);
    // The landing page in the language given, HTML-escaped.
    static QByteArray landingPage(const AppLocalizations &l10n);

    // Seams: the port source, the browser opener, the window raiser, the clock.
    void setPortSource(std::function<quint16()> source) { m_portSource = std::move(source); }
    // The opener answers whether the browser was opened.
    using OpenBrowser = std::function<QCoro::Task<bool>(QString)>;
    void setOpenBrowser(OpenBrowser open) { m_openBrowser = std::move(open); }
    void setRaiseWindow(std::function<void()> raise) { m_raiseWindow = std::move(raise); }
    void setClock(Clock *clock) { m_clock = clock; }

Q_SIGNALS:
    // A request that was not the callback was refused (tests, diagnostics).
    void refused();

private:
    bool bindBoth(quint16 port);
    void closeServers();
    void onConnection(QTcpServer *server);
    void onReadable(QTcpSocket *socket);
    void finish(std::optional<QString> address);
    Clock &clock() const { return m_clock ? *m_clock : Clock::system(); }

    QList<QTcpServer *> m_servers;
    quint16 m_port = 0;
    QByteArray m_state;
    std::optional<QString> m_received;
    OneShot m_done;
    Clock::TimerId m_timer = 0;
    Clock *m_clock = nullptr;
    std::function<quint16()> m_portSource;
    OpenBrowser m_openBrowser;
    std::function<void()> m_raiseWindow;
};

} // namespace zel
