/*
 * Checks which addresses openUrlSafely() passes on to the platform launcher and how it reports
 * those that do not open. A channel bus plays the platform side: its handler records each url it
 * receives and replies as m_answer says. Every data row sets that reply, makes one call, and then
 * compares the return value, the launcher's record, the analytics event and the stderr output. The
 * bus, the analytics client and the logger are set up once, while the records are cleared before
 * every row.
 */
#include "core/analytics/zel_analytics.h"
#include "core/app_binding.h"
#include "core/open_url.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "utils/logger.h"

#include "../../support/stderr_capture.h"
#include "../analytics/fake_analytics_client.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace zel;

class TestOpenUrl : public QObject
{
    Q_OBJECT
    QStringList m_log;
    engine::ChannelBus *m_bus = nullptr;
    QStringList m_launched;
    QString m_answer; // "true", "false", "error" or "none"

private Q_SLOTS:
    void initTestCase()
    {
        initLogger();
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_log));
        // Analytics has to be initialised before the rows run, as they look for captured events in
        // m_log. Whatever this step logs is cleared by init().
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
        m_bus = new engine::ChannelBus(this);
        AppBinding::setMessenger(m_bus->clientSide());
        // The channel object is a temporary, so the rows rely on the handler staying registered
        // with the bus after it is gone.
        engine::MethodChannel(m_bus->platformSide(), QStringLiteral("zelvaro/url_launcher"))
            .setMethodCallHandler([this](const engine::MethodCall &call,
                                         std::unique_ptr<engine::MethodResult> result) {
                // Expects the arguments to be a map with string keys and a string under "url".
                for (const auto &[k, v] : *call.arguments.get<engine::ValueMap>()) {
                    if (*k.get<std::string>() == "url")
                        m_launched << QString::fromStdString(*v.get<std::string>());
                }
                // An answer other than "error" or "none" becomes a successful reply carrying a
                // bool, so "false" means the launcher worked but declined.
                if (m_answer == QLatin1String("error"))
                    result->error(QStringLiteral("argument_error"), QStringLiteral("bad"));
                else if (m_answer == QLatin1String("none"))
                    result->notImplemented();
                else
                    result->success(engine::Value(m_answer == QLatin1String("true")));
            });
    }
    // Qt Test calls this before each data row, not just once per test function, so a launch or
    // event from one row cannot satisfy the next.
    void init()
    {
        m_log.clear();
        m_launched.clear();
    }

    // An empty event column means that no url_launch_failed event may be captured. The event text
    // holds the scheme, the surface and the result.
    void schemes_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("reachedLauncher");
        QTest::addColumn<QString>("event");
        QTest::newRow("https") << "https://example.test/a?b=1"
                               << "true" << true << true << "";
        QTest::newRow("http") << "http://example.test"
                              << "true" << true << true << "";
        QTest::newRow("mailto") << "mailto:someone@example.test"
                                << "true" << true << true << "";
        QTest::newRow("tel") << "tel:+15550100"
                             << "true" << true << true << "";
        // The scheme is matched without regard to case.
        QTest::newRow("upper-case scheme") << "HTTPS://example.test"
                                           << "true" << true << true << "";
        // The launcher would answer "true" here and in the next three rows, so the refusal can
        // only come from the scheme check, before the launcher is called.
        QTest::newRow("file") << "file:///etc/passwd"
                              << "true" << false << false
                              << "scheme=file,surface=app_link,result=refused";
        QTest::newRow("protocol handler")
            << "ms-settings:privacy"
            << "true" << false << false << "scheme=ms-settings,surface=app_link,result=refused";
        QTest::newRow("javascript")
            << "javascript:alert(1)"
            << "true" << false << false << "scheme=javascript,surface=app_link,result=refused";
        // Without a colon there is no scheme, so the event carries an empty one.
        QTest::newRow("no scheme")
            << "example.test/path"
            << "true" << false << false << "scheme=,surface=app_link,result=refused";
        // The scheme is accepted and the launcher is reached; its "false" gives result=refused,
        // the same result as a blocked scheme.
        QTest::newRow("launcher says no")
            << "https://example.test"
            << "false" << false << true << "scheme=https,surface=app_link,result=refused";
        QTest::newRow("launcher fails")
            << "https://example.test"
            << "error" << false << true << "scheme=https,surface=app_link,result=error";
        // A missing implementation is reported as result=error, just like an error reply.
        QTest::newRow("no launcher")
            << "https://example.test"
            << "none" << false << true << "scheme=https,surface=app_link,result=error";
    }
    void schemes()
    {
        QFETCH(QString, address);
        QFETCH(QString, answer);
        QFETCH(bool, opened);
        QFETCH(bool, reachedLauncher);
        QFETCH(QString, event);
        m_answer = answer;
        StderrCapture capture;
        const bool result = QCoro::waitFor(openUrlSafely(address, QStringLiteral("app_link")));
        const QString err = QString::fromUtf8(capture.text());
        QCOMPARE(result, opened);
        QCOMPARE(!m_launched.isEmpty(), reachedLauncher);
        const QStringList events = m_log.filter(QStringLiteral("capture url_launch_failed"));
        if (event.isEmpty()) {
            QVERIFY(events.isEmpty());
        } else {
            // Comparing with a one-element list also proves that the failure was captured once,
            // not twice.
            QCOMPARE(events, QStringList{QStringLiteral("capture url_launch_failed ") + event});
        }
        // A warning is logged only when the launcher call itself breaks. Refusals, whether by
        // scheme or by the launcher, leave just the event.
        QCOMPARE(err.contains(QStringLiteral("zel [WARNING ")),
                 answer == QLatin1String("error") || answer == QLatin1String("none"));
        if (answer == QLatin1String("error"))
            QVERIFY(err.contains(QStringLiteral("]: openUrl failed: https (app_link)")));
    }
};

QTEST_MAIN(TestOpenUrl)
#include "tst_open_url.moc"
