#pragma once

#include "api/api_failure.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

// Runs a server call and gives "ok" or the failure's reason, so tests await a
// task that never throws.
inline QCoro::Task<QString> outcomeOfCall(std::function<QCoro::Task<>()> call)
{
    try {
        auto task = call();
        co_await std::move(task);
        co_return QStringLiteral("ok");
    } catch (...) {
        co_return zel::ApiFailure::from(std::current_exception()).reason();
    }
}

inline QString runCall(std::function<QCoro::Task<>()> call)
{
    return QCoro::waitFor(outcomeOfCall(std::move(call)));
}

template <class T> QCoro::Task<std::optional<T>> valueOfTask(QCoro::Task<T> task, QString *error)
{
    try {
        T value = co_await std::move(task);
        co_return value;
    } catch (...) {
        *error = zel::ApiFailure::from(std::current_exception()).toString();
    }
    co_return std::nullopt;
}

template <class T> std::optional<T> awaitValue(QCoro::Task<T> task, QString *error = nullptr)
{
    QString ignored;
    return QCoro::waitFor(valueOfTask(std::move(task), error ? error : &ignored));
}

#include "dev_server_fixture.h"

#include "fake_analytics_client.h"

#include "api/config.h"
#include "api/http/request_factory.h"
#include "api/http/rest_fallback.h"
#include "api/rpc/rpc_pages.h"
#include "core/analytics/zel_analytics.h"
#include "utils/clock.h"

#include <QTest>

#include <memory>

// The dev server in-process, Alice (user 1) signed in on it as the current site,
// and its recorder.
class SignedInServer
{
public:
    // Call from initTestCase; false (with a test failure) when the server did not start.
    bool start()
    {
        m_fixture = std::make_unique<zeldev::DevServerFixture>();
        if (!m_fixture->ok()) {
            QTest::qFail(qPrintable(m_fixture->error()), __FILE__, __LINE__);
            return false;
        }
        m_control = std::make_unique<zeldev::TestClient>(*m_fixture);
        qputenv("ZELVARO_EXTRA_CA", m_fixture->server().caPath().toLocal8Bit());
        zel::RequestFactory::instance().reloadTrust();
        zeldev::TestClient signer(*m_fixture);
        m_sid = signer.signIn(1);
        zel::Config::setCurrentSite(m_fixture->site());
        zel::Config::setSessionToken(m_sid);
        return !m_sid.isEmpty();
    }

    // Analytics on, with every event the client sends written to events.
    void recordAnalytics(QStringList *events)
    {
        zel::ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(events));
        QCoro::waitFor(zel::ZelAnalytics::instance().initPosthog());
    }
    // Before each test: no recorded requests or faults, no host known to lack
    // a method, no cached page data.
    bool prepare()
    {
        zel::RestFallback::instance().resetForTest();
        zel::RpcPages::resetCachesForTest(&zel::Clock::system());
        return reset();
    }

    QString site() const { return m_fixture->site(); }
    zeldev::DevServerFixture &fixture() { return *m_fixture; }
    QString session() const { return m_sid; }
    const QList<zeldev::RecordedRequest> &recorded() const
    {
        return m_fixture->server().faults().recorded();
    }
    int countOf(const QString &method) const
    {
        int n = 0;
        for (const auto &r : recorded())
            n += r.method == method ? 1 : 0;
        return n;
    }
    // Forgets the recorded requests and the fault rules.
    bool reset() { return m_control->control(QStringLiteral("/_test/reset")).status == 200; }
    bool fault(const nlohmann::ordered_json &rule)
    {
        return m_control->control(QStringLiteral("/_test/faults"), rule).status == 200;
    }

private:
    std::unique_ptr<zeldev::DevServerFixture> m_fixture;
    std::unique_ptr<zeldev::TestClient> m_control;
    QString m_sid;
};
