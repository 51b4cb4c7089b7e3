/*
 * Routes analytics events from the rest of the program to one replaceable capture client and holds
 * them back until set-up has completed. Two namespace-scope constants register callbacks with the
 * model and API layers as a side effect of their initialisation, which is how reports from those
 * layers arrive here. track, logEvent, logScreen and setUser all test the same m_initialized flag,
 * which initPosthog raises as its last step. Failed server calls are marked through the error
 * classifier, so a guard that meets the same error later does not record it a second time.
 */
#include "core/analytics/zel_analytics.h"

#include "api/api_reports.h"
#include "core/analytics/capture_client.h"
#include "core/analytics/error_classifier.h"
#include "core/analytics/failure_report.h"
#include "core/analytics/zel_events.h"
#include "models/model_hooks.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "utils/platform.h"

namespace zel {

namespace {

// The records report an identifier of an unexpected JSON type here.
[[maybe_unused]] const bool kTypeMismatchesReported = [] {
    // The reporter is an ordinary callback that cannot co_await, so the task from logEvent is
    // handed to detached together with a name for it.
    ModelHooks::setTypeMismatchReporter(
        [](const QString &model, const QString &field, const QString &type) {
            detached(
                ZelAnalytics::instance().logEvent(ZelEvents::modelTypeMismatch(model, field, type)),
                QStringLiteral("model_type_mismatch"));
        });
    return true;
}();

// The wire's reports become the analytics events of server calls.
class AnalyticsApiReports : public ApiReports
{
public:
    void apiResult(qint64 durationMs, const QString &method, bool success,
                   const std::exception_ptr &error, std::optional<int> httpStatus,
                   const QString &reason) override
    {
        // Nothing is sent for a result; the call only leads to a failed call's error being marked
        // as reported.
        ZelAnalytics::instance().reportApiResult(durationMs, method, success, error, httpStatus,
                                                 reason);
    }
    void transportFailed(const QString &method, bool timedOut) override
    {
        ZelAnalytics::instance().track(timedOut ? ZelEvents::apiTimeout(method)
                                                : ZelEvents::apiNetworkError(method));
    }
    void restFallback(const QString &method, const QString &host) override
    {
        ZelAnalytics::instance().track(ZelEvents::apiRestFallback(method, host));
    }
    void serverUnsupported(const QString &method, const QString &host) override
    {
        ZelAnalytics::instance().track(ZelEvents::apiServerUnsupported(method, host));
    }
    void sessionExpired(const QString &method, const QString &scope,
                        std::optional<bool> redirected) override
    {
        ZelAnalytics::instance().track(ZelEvents::sessionExpired(method, scope, redirected));
    }
    void systemFormsPagingFailed(const std::exception_ptr &error, qint64 formCount) override
    {
        // The returned ApiFailure is dropped, since this callback has no caller waiting for it;
        // the form count is the only key added here.
        reportGuardedFailure(error, QStringLiteral("system_forms_paging"),
                             {{QStringLiteral("system_forms"), formCount}});
    }
    void callCreated() override { ZelAnalytics::instance().track(ZelEvents::callCreated); }
    void realtimeSocket(const QString &state, qint64 attempts, std::optional<qint64> downMs,
                        const std::optional<QString> &reason) override
    {
        ZelAnalytics::instance().track(ZelEvents::realtimeSocket(state, attempts, downMs, reason));
    }
};

[[maybe_unused]] const bool kApiReportsInstalled = [] {
    // The lambda exists to run a statement at namespace scope; the resulting bool carries no
    // information.
    ApiReports::set(std::make_shared<AnalyticsApiReports>());
    return true;
}();

} // namespace

ZelAnalytics &ZelAnalytics::instance()
{
    // Allocated once and never deleted, so no destructor runs at exit and the reference stays
    // valid for tasks and static objects that finish late.
    static auto *analytics = new ZelAnalytics;
    return *analytics;
}

ZelAnalytics::ZelAnalytics()
    : m_client(std::make_unique<CaptureClient>())
    , m_config(AnalyticsConfig::fromSettings())
{}

void ZelAnalytics::setClient(std::unique_ptr<AnalyticsClient> client)
{
    // The previous client is destroyed here. track and initPosthog hold a raw pointer to it across
    // suspensions, so swap only while neither has work pending. m_initialized is left as it was.
    m_client = std::move(client);
}

void ZelAnalytics::resetForTest()
{
    m_initialized = false;
    m_client = std::make_unique<CaptureClient>();
    m_config = AnalyticsConfig::fromSettings();
}

QCoro::Task<> ZelAnalytics::initPosthog()
{
    try {
        // Read once and used across every co_await below, so this client has to outlive the whole
        // set-up.
        AnalyticsClient *client = m_client.get();
        co_await client->setup(m_config);
        co_await client->registerSuperProperty(QStringLiteral("product"),
                                               QStringLiteral("zelvaro"));
        co_await client->registerSuperProperty(QStringLiteral("surface"), platformWord());
        co_await client->registerSuperProperty(QStringLiteral("ui_version"),
                                               QStringLiteral("kit_2026"));
        if (isTestLabDevice())
            co_await client->registerSuperProperty(QStringLiteral("test_lab"), true);
        // Goes straight to the client, because track and logEvent would drop the event while
        // m_initialized is still false.
        co_await client->capture(QStringLiteral("app_opened"), {});
        // Raised last, so events from the gated methods cannot overtake the super properties
        // registered above.
        m_initialized = true;
    } catch (...) {
        // Matters when set-up is run again after an earlier success: a failed repeat turns sending
        // off. The exception ends here and does not reach the awaiting caller.
        m_initialized = false;
        slog().warning(QStringLiteral("PostHog init failed — analytics disabled"),
                       errorText(std::current_exception()));
    }
}

// The client pointer and the event are passed to the inner coroutine as parameters, not captured:
// parameters are copied into the coroutine frame, while captures would die with the temporary
// lambda at the end of the statement.
void ZelAnalytics::track(ZelEvent event)
{
    if (!m_initialized)
        return;
    // Started, not awaited: a failed capture is dropped.
    [](AnalyticsClient *client, ZelEvent e) -> QCoro::Task<> {
        try {
            co_await client->capture(std::move(e.name), std::move(e.parameters));
        } catch (...) {
        }
    }(m_client.get(), std::move(event));
}

QCoro::Task<> ZelAnalytics::logEvent(ZelEvent event)
{
    // Unlike track, an exception from the client travels on to whoever awaits this task. The event
    // is taken by value so that it survives suspension.
    if (!m_initialized)
        co_return;
    co_await m_client->capture(std::move(event.name), std::move(event.parameters));
}

QCoro::Task<> ZelAnalytics::logScreen(QString screenName)
{
    if (!m_initialized)
        co_return;
    co_await m_client->screen(std::move(screenName));
}

QCoro::Task<> ZelAnalytics::setUser(std::optional<QString> userId)
{
    if (!m_initialized)
        co_return;
    // Only an absent id leads to reset; an empty but present string is still passed to identify.
    if (userId)
        co_await m_client->identify(*userId);
    else
        co_await m_client->reset();
}

void ZelAnalytics::reportApiResult(qint64 durationMs, const QString &method, bool success,
                                   const std::exception_ptr &error, std::optional<int> httpStatus,
                                   const QString &reason)
{
    // Only the error is used. Marking it makes reportGuardedFailure return early for the same
    // error; a success, or a failure without an error object, changes nothing.
    Q_UNUSED(durationMs)
    Q_UNUSED(method)
    Q_UNUSED(httpStatus)
    Q_UNUSED(reason)
    if (!success && error)
        markErrorReported(error);
}

QCoro::Task<std::optional<AnalyticsTrace>> ZelAnalytics::startApiTrace()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<AnalyticsTrace>> ZelAnalytics::startTrace()
{
    co_return std::nullopt;
}

void ZelAnalytics::recordError(const std::exception_ptr &error, const ZelEventParameters &context)
{
    // Issues are not recorded by this client; callers call it where one would be.
    Q_UNUSED(error)
    Q_UNUSED(context)
}

void ZelAnalytics::recordUncaught(const std::exception_ptr &error, const QString &stackTrace,
                                  const QString &source)
{
    // Static and independent of m_initialized, so errors are logged even when analytics never
    // started.
    slog().severe(QLatin1String("uncaught ") + source, errorText(error), stackTrace);
}

} // namespace zel
