/*
 * Filters failed calls by reason, method, stored token and host, and turns what is left into an
 * expiry report. A report for another host carries no redirect result and leaves the quiet period
 * untouched. The constructor takes its defaults from resetForTest, so both give the same starting
 * state.
 */
#include "api/http/session_guard.h"

#include "api/api_failure.h"
#include "api/api_reports.h"
#include "api/config.h"
#include "utils/clock.h"

#include <QUrl>

namespace zel {

SessionGuard &SessionGuard::instance()
{
    static auto *guard = new SessionGuard;
    return *guard;
}

SessionGuard::SessionGuard()
{
    resetForTest();
}

void SessionGuard::resetForTest()
{
    m_handler = nullptr;
    m_clock = &Clock::system();
    m_currentHost = [] { return QUrl(Config::apiCurrentUrl()).host(); };
    m_currentToken = [] { return Config::sessionToken().value_or(QString()); };
    m_lastExpiryMs.reset();
}

void SessionGuard::setClock(Clock *clock)
{
    m_clock = clock ? clock : &Clock::system();
}

void SessionGuard::observe(const QString &host, const QString &method, const QString &reason)
{
    if (reason != Errs::notAuthorized || method == QLatin1String("auth/me"))
        return;
    if (m_currentToken().isEmpty())
        return;
    if (host != m_currentHost()) {
        ApiReports::current().sessionExpired(method, QStringLiteral("other_site"), std::nullopt);
        return;
    }
    const qint64 now = m_clock->monotonicMs();
    if (m_lastExpiryMs && now - *m_lastExpiryMs < kQuietMs)
        return;
    // Set before the handler runs, so an expiry observed from inside it is already held back. Of
    // expiries at 0, 10 and 31 s the first and last are handled.
    m_lastExpiryMs = now;
    const bool redirected = m_handler ? m_handler() : false;
    ApiReports::current().sessionExpired(method, QStringLiteral("current"), redirected);
}

} // namespace zel
