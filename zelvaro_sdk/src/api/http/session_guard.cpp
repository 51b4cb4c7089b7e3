#include "api/http/session_guard.h"

#include "api/api_failure.h"
#include "api/config.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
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
    m_sink = [](ZelEvent event) { ZelAnalytics::instance().track(std::move(event)); };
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
        m_sink(ZelEvents::sessionExpired(method, QStringLiteral("other_site")));
        return;
    }
    const qint64 now = m_clock->monotonicMs();
    if (m_lastExpiryMs && now - *m_lastExpiryMs < kQuietMs)
        return;
    m_lastExpiryMs = now;
    const bool redirected = m_handler ? m_handler() : false;
    m_sink(ZelEvents::sessionExpired(method, QStringLiteral("current"), redirected));
}

} // namespace zel
