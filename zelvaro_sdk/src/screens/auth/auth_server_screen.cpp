/*
 * Signs the user in through the browser, with a local server that waits for the callback. The
 * first show starts run(), which binds the server, has a return address turned into a browser
 * address, waits for the callback and hands its session value to Auth. Cancelling only sets a flag
 * and stops the server; run() then reports the outcome and leads back to the start screen. Since
 * run() can outlive the screen, it reaches the screen through a weak pointer.
 */
#include "screens/auth/auth_server_screen.h"

#include "api/api_failure.h"
#include "api/config.h"
#include "app_localizations.h"
#include "core/app_binding.h"
#include "core/auth/auth.h"
#include "core/routing/app_route.h"
#include "core/zelvaro_sdk.h"
#include "screens/auth/auth_splash.h"
#include "screens/auth/web_auth_server.h"
#include "utils/app_toast.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "zel_localization_scope.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace zel {

namespace {
// Held in a function-local static, so it is created on first use and shared by all instances of
// the screen.
std::function<WebAuthServer *()> &serverFactory()
{
    static std::function<WebAuthServer *()> factory = [] { return new WebAuthServer; };
    return factory;
}
} // namespace

AuthServerScreen::AuthServerScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AuthServerScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    auto *splash = new AuthSplash(nullptr, l10n.authSigningIn(), this);
    m_cancel = new AuthSignInButton([this] { cancel(); }, l10n.commonCancel());
    m_cancel->setObjectName(QStringLiteral("authCancel"));
    splash->addFooter(m_cancel);
    layout->addWidget(splash);
}

void AuthServerScreen::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    // A running attempt ends through its own failure path; without one the
    // start screen shows at once.
    if (m_started && !m_finished) {
        // run() owns the server and sets m_finished before letting go of it, so the server still
        // exists in this branch.
        if (m_server)
            m_server->cancel();
        return;
    }
    Routes::init.go();
}

AuthServerScreen::~AuthServerScreen() = default;

void AuthServerScreen::setServerFactory(std::function<WebAuthServer *()> factory)
{
    // An empty function brings the default factory back, so run() has something to call.
    serverFactory() = factory ? std::move(factory) : [] { return new WebAuthServer; };
}

// Accepts a host name or a bracketed IP literal with an optional port, and nothing else:
// "a.b:8080" passes, while "a/b" and "a@b" do not, so no path or user part can slip into the site
// built from it.
bool AuthServerScreen::isBareDomain(const QString &domain)
{
    static const QRegularExpression shape(QStringLiteral(
        "^(?:[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}"
        "[A-Za-z0-9])?)*|\\[[0-9A-Fa-f:.]+\\])(?::([0-9]{1,5}))?$"));
    const QRegularExpressionMatch match = shape.match(domain);
    if (!match.hasMatch())
        return false;
    const QString port = match.captured(1);
    // The pattern lets through up to five digits, so the range is checked here: 0 and 65536 are
    // refused, 65535 is accepted.
    return port.isEmpty() || (port.toInt() >= 1 && port.toInt() <= 65535);
}

QString AuthServerScreen::domainOf(const QString &site)
{
    const QUrl url(site);
    QString host = url.host(QUrl::FullyEncoded);
    // QUrl returns an IPv6 host without its brackets; they are put back so that the port's colon
    // stays distinct.
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    // A port of -1 means the address names none. Port 8080 on localhost gives "localhost:8080".
    if (url.port() != -1)
        host += QLatin1Char(':') + QString::number(url.port());
    return host;
}

QString AuthServerScreen::siteAfterCallback(const QString &site, const QString &domain)
{
    // Plain http stays only for the very loopback server being signed in to:
    // a callback can never move the session to a plain-http site elsewhere.
    const QUrl current(site);
    if (current.scheme() == QLatin1String("http") && isLoopbackHost(current.host()) &&
        domain.compare(domainOf(site), Qt::CaseInsensitive) == 0)
        return QStringLiteral("http://") + domainOf(site);
    return QStringLiteral("https://") + domain;
}

bool AuthServerScreen::isLoopbackHost(const QString &host)
{
    // No name lookup takes place: text that is not an IP literal gives a null address, so
    // "localhost" is the one name accepted.
    const QHostAddress address(host);
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           (!address.isNull() && address.isLoopback());
}

void AuthServerScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A screen makes a single attempt; being hidden and shown again does not start another.
    if (m_started)
        return;
    m_started = true;
    detached(run(), QStringLiteral("auth_server"));
}

QCoro::Task<> AuthServerScreen::run()
{
    QPointer<AuthServerScreen> self(this);
    // The server outlives the screen: it ends with the callback or its timer.
    std::unique_ptr<WebAuthServer> server(serverFactory()());
    m_server = server.get();
    Auth &auth = Auth::instance();
    bool bound = false;
    bool redirectReady = false;
    // Does nothing once the screen is gone, as both the toast and the way back belong to a visible
    // attempt.
    auto fail = [&self](const QString &text) {
        if (!self)
            return;
        AppToast::toast(self, ZelL10nContext::l10n(self).authInitError(text));
        Routes::init.go();
    };
    std::exception_ptr error;
    try {
        // Must come before callbackBase() is used, because the return address depends on the bound
        // port.
        server->listen();
        bound = true;
        QString site = Config::currentSite().value_or(QString());
        // Without a current site, the server address from the app settings is used.
        if (site.isEmpty())
            site = ZelvaroSdk::instance().appSettings().serverAddress;
        QUrl returnAddress(server->callbackBase());
        QUrlQuery returnQuery;
        returnQuery.addQueryItem(QStringLiteral("domain"), domainOf(site));
        returnQuery.addQueryItem(QStringLiteral("state"), server->state());
        returnAddress.setQuery(returnQuery);
        const QString returnUrl = returnAddress.toString(QUrl::FullyEncoded);
        const QString browserUrl = co_await auth.createRedirectUrl(returnUrl);
        redirectReady = true;
        // Cancelled while the address was made: no browser opens.
        if (self && self->m_cancelled)
            throw PlatformException(QStringLiteral("CANCELED"),
                                    QStringLiteral("User canceled login"));
        auth.loginStarted();
        const QString callback = co_await server->authenticate(browserUrl);
        const QUrlQuery query{QUrl(callback)};
        const QString tmpsid = query.queryItemValue(QStringLiteral("tmpsid"), QUrl::FullyDecoded);
        const QString domain = query.queryItemValue(QStringLiteral("domain"), QUrl::FullyDecoded);
        // Checked before the domain, so a callback without a session value leaves the current site
        // and token untouched.
        if (tmpsid.isEmpty()) {
            auth.loginFailed(QStringLiteral("no_tmpsid"), QStringLiteral("empty"));
            fail(QStringLiteral("no session"));
        } else if (!domain.isEmpty() && !isBareDomain(domain)) {
            auth.loginFailed(QStringLiteral("authenticate"), QStringLiteral("domain"));
            fail(QStringLiteral("invalid domain"));
        } else {
            if (!domain.isEmpty()) {
                // The site changes and the old token is cleared before handleAuthSuccess() starts,
                // so the new session is not requested with the former site's token. A callback
                // without a domain changes neither.
                Config::setCurrentSite(siteAfterCallback(site, domain));
                Config::setSessionToken(QString());
            }
            // Not awaited: finished() can be emitted before the session has been created.
            detached(auth.handleAuthSuccess(tmpsid), QStringLiteral("auth_session_create"));
        }
    } catch (...) {
        error = std::current_exception();
    }
    // If the screen is gone, a cancelled attempt takes the next branch instead, where it is logged
    // and recorded but shows nothing.
    if (error && self && self->m_cancelled) {
        // The user's own cancel needs no error toast: back to the start.
        slog().info(QStringLiteral("Auth canceled by the user"));
        auth.loginFailed(QStringLiteral("canceled"), error);
        Routes::init.go();
    } else if (error) {
        slog().info(QStringLiteral("Auth init error: ") + errorText(error));
        // The port is bound before the return address exists, so a failed
        // bind is the sign-in's own failure, not the redirect's.
        auth.loginFailed(bound ? loginFailureStage(error, redirectReady)
                               : QStringLiteral("authenticate"),
                         error);
        fail(errorText(error));
    }
    if (self) {
        // Set before the signal, so a slot that calls cancel() goes straight to the start screen
        // instead of stopping a finished attempt.
        self->m_finished = true;
        Q_EMIT self->finished();
    }
}

} // namespace zel
