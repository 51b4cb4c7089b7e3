/*
 * Runs a call through JSON-RPC first and moves it to REST once a host has answered that it does
 * not know the method. call() records that host and method in m_missing, so later calls for the
 * pair skip the RPC attempt until resetForTest() clears it. viaRest() runs the REST side and turns
 * an unauthorized answer into a "serverUnsupported" failure.
 */
#include "api/http/rest_fallback.h"

#include "api/api_failure.h"
#include "api/api_reports.h"
#include "api/config.h"
#include "utils/logger.h"

#include <QUrl>

namespace zel {

RestFallback &RestFallback::instance()
{
    static auto *fallback = new RestFallback;
    return *fallback;
}

RestFallback::RestFallback()
{
    resetForTest();
}

void RestFallback::resetForTest()
{
    m_missing.clear();
    m_host = [] { return QUrl(Config::apiRPC()).host(); };
}

bool RestFallback::knowsMissing(const QString &host, const QString &method) const
{
    return m_missing.contains(host + u'|' + method);
}

QCoro::Task<Json> RestFallback::call(QString method, RpcCall rpc, RestCall rest)
{
    // Read once, before the first suspension, so a site change during the RPC cannot file its
    // outcome under another host.
    const QString host = m_host();
    const QString key = host + u'|' + method;
    if (!m_missing.contains(key)) {
        bool missing = false;
        try {
            auto task = rpc(QSet<QString>{Errs::methodNotFound});
            Json result = co_await std::move(task);
            co_return result;
        } catch (const RpcException &failure) {
            if (failure.reason() != Errs::methodNotFound)
                throw;
            // Only a flag is set because C++ forbids co_await in a catch handler; the REST call
            // has to follow outside it.
            missing = true;
        }
        if (missing) {
            m_missing.insert(key);
            slog().info(QLatin1String("[rest-fallback] ") + method + QLatin1String(" on ") + host +
                        QStringLiteral(" \u2192 REST /api/1.0"));
            ApiReports::current().restFallback(method, host);
        }
    }
    auto task = viaRest(method, host, std::move(rest));
    Json result = co_await std::move(task);
    co_return result;
}

QCoro::Task<Json> RestFallback::viaRest(QString method, QString host, RestCall rest)
{
    std::optional<ApiFailure> refused;
    try {
        auto task = rest();
        Json result = co_await std::move(task);
        co_return result;
    } catch (const ApiFailure &failure) {
        if (failure.kind() != ApiFailureKind::unauthorized)
            throw;
        // Copied because the message and status are still needed after the handler ends.
        refused = failure;
    }
    ApiReports::current().serverUnsupported(method, host);
    throw RpcException(QStringLiteral("serverUnsupported"),
                       host + QLatin1String(" lacks ") + method +
                           QLatin1String(" in RPC and its REST API rejects the app session (") +
                           refused->message() + u')',
                       refused->httpStatus());
}

} // namespace zel
