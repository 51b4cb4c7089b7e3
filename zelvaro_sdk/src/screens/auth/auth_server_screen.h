#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

namespace zel {

class AuthSignInButton;
class WebAuthServer;

// The desktop sign-in screen: shows "Signing you in…" while the browser
// sign-in runs through a loopback server, once, when first shown. Its
// "Cancel" ends the attempt and leads back to the start screen.
class AuthServerScreen : public QWidget
{
    Q_OBJECT
public:
    explicit AuthServerScreen(QWidget *parent = nullptr);
    ~AuthServerScreen() override;

    // A bare host name with an optional port (what "domain" may carry).
    static bool isBareDomain(const QString &domain);
    // The site's host and port as "domain" names them ("127.0.0.1:8443",
    // "[::1]:8080", "example.org").
    static QString domainOf(const QString &site);
    // The site signed in to when the callback names a domain: "http" is kept
    // only when the site was http on a loopback host and the domain names that
    // same host and port; any other domain becomes "https://" + domain.
    static QString siteAfterCallback(const QString &site, const QString &domain);

    // Made before the sequence starts: tests reach the server through it.
    static void setServerFactory(std::function<WebAuthServer *()> factory);

    AuthSignInButton *cancelButton() const { return m_cancel; }
    // Ends the attempt as the user asked: no callback is waited for any more,
    // and the start screen shows.
    void cancel();

Q_SIGNALS:
    // The attempt ended (signed in, failed or cancelled); for tests.
    void finished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    static bool isLoopbackHost(const QString &host);
    QCoro::Task<> run();
    bool m_started = false;
    bool m_finished = false;
    bool m_cancelled = false;
    AuthSignInButton *m_cancel;
    QPointer<WebAuthServer> m_server;
};

} // namespace zel
