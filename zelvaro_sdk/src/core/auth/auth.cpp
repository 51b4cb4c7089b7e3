/*
 * Runs the sign-in flow: opens the sign-in screen, builds the redirect address, turns the
 * temporary id into a session and reports the outcome to analytics. start() may leave a waiter
 * that complete() releases as signed in, while a newer start() or a reset releases it as not
 * signed in. handleAuthSuccess() stores the site and token, then returns to the init route whether
 * it worked or not; it does not release the waiter itself.
 */
#include "core/auth/auth.h"

#include "api/api_failure.h"
#include "api/config.h"
#include "api/rpc/zel_api.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/routing/app_route.h"
#include "core/storage/app_database.h"
#include "core/storage/storage.h"
#include "core/zelvaro_sdk.h"
#include "utils/detached.h"
#include "utils/logger.h"

#include <QDateTime>
#include <QUrl>
#include <QUrlQuery>

namespace zel {

namespace {
// Treats a missing and an empty site alike and falls back to the server address from the
// application settings.
QString currentOrDefaultSite()
{
    const std::optional<QString> site = Config::currentSite();
    if (site && !site->isEmpty())
        return *site;
    return ZelvaroSdk::instance().appSettings().serverAddress;
}
} // namespace

QString loginFailureReason(const std::exception_ptr &error)
{
    // An exception_ptr can only be inspected by rethrowing it. An ApiFailure with an empty reason,
    // like any other error, falls through to the type name below.
    try {
        std::rethrow_exception(error);
    } catch (const ApiFailure &failure) {
        if (!failure.reason().isEmpty())
            return failure.reason();
    } catch (...) {
    }
    return errorTypeName(error);
}

QString loginFailureStage(const std::exception_ptr &error, bool redirectReady)
{
    // Without a ready redirect the failure came before authentication, so the error text is not
    // looked at. The search for "CANCELED" is case-sensitive.
    if (!redirectReady)
        return QStringLiteral("redirect_create");
    return errorText(error).contains(QLatin1String("CANCELED")) ? QStringLiteral("canceled")
                                                                : QStringLiteral("authenticate");
}

Auth &Auth::instance()
{
    static auto *auth = new Auth; // lives for the process
    return *auth;
}

QCoro::Task<bool> Auth::start(bool waitAuth, std::optional<QString> zelUrl)
{
    // Choosing a server clears the token, which belonged to the previous session; a missing or
    // empty address leaves both site and token as they are.
    if (zelUrl && !zelUrl->isEmpty()) {
        Config::setCurrentSite(*zelUrl);
        Config::setSessionToken(QString());
    }
    Routes::auth.go();
    if (!waitAuth)
        co_return true;
    // The replaced caller is released (as not signed in) rather than left waiting.
    if (m_waiter)
        m_waiter->done.fire();
    // Shared with the member, so this coroutine can still read the result after m_waiter was
    // replaced or cleared.
    auto waiter = std::make_shared<Waiter>();
    m_waiter = waiter;
    co_await waiter->done.wait();
    co_return waiter->completed;
}

void Auth::complete()
{
    if (!m_waiter)
        return;
    // Taken out of the member before firing, so a start() call made by the resumed code can
    // install its own waiter without this call clearing it.
    std::shared_ptr<Waiter> waiter = std::move(m_waiter);
    m_waiter.reset();
    if (waiter->done.isFired())
        return;
    // Must be set before firing, because the resumed start() returns this value.
    waiter->completed = true;
    waiter->done.fire();
}

QCoro::Task<QString> Auth::createRedirectUrl(QString returnUrl)
{
    const RpcAuthRedirectCreate reply = co_await zelApi().auth.authRedirectCreate(returnUrl);
    // After a logout with a return address, the next sign-in goes through that address with the
    // real redirect as its redirect_uri; otherwise the redirect is used as it is.
    if (m_logoutReturnUrl.isEmpty())
        co_return reply.redirectUrl;
    QUrl through(m_logoutReturnUrl);
    QUrlQuery query;
    // Encoded first so that the inner address stays one value: an "&" in it becomes "%26" and
    // cannot start a new parameter.
    query.addQueryItem(QStringLiteral("redirect_uri"),
                       QString::fromLatin1(QUrl::toPercentEncoding(reply.redirectUrl)));
    through.setQuery(query);
    // Used for one sign-in only. If the server call above throws, the address is kept for the next
    // try.
    m_logoutReturnUrl.clear();
    co_return through.toString(QUrl::FullyEncoded);
}

void Auth::loginStarted()
{
    ZelAnalytics::instance().track(ZelEvents::loginStarted);
}

void Auth::loginFailed(const QString &stage, const std::exception_ptr &error)
{
    loginFailed(stage, loginFailureReason(error));
}

void Auth::loginFailed(const QString &stage, const QString &reason)
{
    ZelAnalytics::instance().track(ZelEvents::loginFailed(stage, reason));
}

QCoro::Task<> Auth::handleAuthSuccess(QString tmpsid)
{
    try {
        const RpcAuthSessionCreate reply = co_await zelApi().auth.authSessionCreate(tmpsid);
        const QString site = currentOrDefaultSite();
        // Writes the fallback back as well, so the token is stored beside an explicit site, the
        // same one the database row gets.
        Config::setCurrentSite(site);
        Config::setSessionToken(reply.sid);
        // Runs detached so that sign-in does not wait for analytics.
        detached(ZelAnalytics::instance().logEvent(ZelEvents::login(QStringLiteral("token"))),
                 QStringLiteral("login"));
        // Awaited before leaving for the init route, so the session is in the database when that
        // route opens.
        co_await Storage::db().upsertSession(site, reply.sid, QDateTime::currentMSecsSinceEpoch());
        Routes::init.go();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        slog().info(QStringLiteral("Auth error: ") + errorText(error));
        loginFailed(QStringLiteral("session_create"), error);
        Routes::init.go();
    }
}

void Auth::resetForTest()
{
    // Fires without setting completed, so a start() still waiting returns false and does not hang.
    if (m_waiter)
        m_waiter->done.fire();
    m_waiter.reset();
    m_logoutReturnUrl.clear();
}

} // namespace zel
