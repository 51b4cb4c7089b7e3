#pragma once

#include "api/api_failure.h"
#include "core/analytics/analytics_client.h"
#include "core/analytics/zel_event.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>

namespace zel {

// A trace handle; this client starts none.
struct AnalyticsTrace
{
};

// The client's single door to product analytics. Sending does nothing until
// initPosthog has finished without error; a failed set-up leaves it off for good.
class ZelAnalytics
{
public:
    static ZelAnalytics &instance();

    // Replaces the capture client (tests); the service takes ownership.
    void setClient(std::unique_ptr<AnalyticsClient> client);
    void setConfig(AnalyticsConfig config) { m_config = std::move(config); }
    AnalyticsClient *client() const { return m_client.get(); }

    bool isInitialized() const { return m_initialized; }

    QCoro::Task<> initPosthog();
    void track(ZelEvent event);
    QCoro::Task<> logEvent(ZelEvent event);
    QCoro::Task<> logScreen(QString screenName);
    QCoro::Task<> setUser(std::optional<QString> userId);
    void clearCallContext() {}

    void reportApiResult(qint64 durationMs, const QString &method, bool success,
                         const std::exception_ptr &error = {},
                         std::optional<int> httpStatus = std::nullopt, const QString &reason = {});
    QCoro::Task<std::optional<AnalyticsTrace>> startApiTrace();
    QCoro::Task<std::optional<AnalyticsTrace>> startTrace();
    void recordError(const std::exception_ptr &error, const ZelEventParameters &context = {});

    // Writes an error that escaped a guarded zone or a detached task to the log.
    static void recordUncaught(const std::exception_ptr &error, const QString &stackTrace,
                               const QString &source);

    // The device is a test-lab device (never, on a desktop).
    static bool isTestLabDevice() { return false; }

    // Back to the state of a fresh process (tests).
    void resetForTest();

private:
    ZelAnalytics();
    std::unique_ptr<AnalyticsClient> m_client;
    AnalyticsConfig m_config;
    bool m_initialized = false;
};

} // namespace zel
