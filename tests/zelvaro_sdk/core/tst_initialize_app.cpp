/*
 * Runs the SDK start-up against fakes and checks which steps happen, in what order, and what still
 * happens when one fails. The fakes for analytics, events and push append to one shared list, so a
 * single comparison covers the order across all of them. Each start-up test calls prepare() first,
 * drives initialize() or the push handler to its end, then feeds frames to the engine to see
 * whether performance tracking is running. The last test stands apart and checks how uncaught
 * failures are routed.
 */
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_perf.h"
#include "core/app_binding.h"
#include "core/startup_hooks.h"
#include "core/zelvaro_sdk.h"
#include "engine/engine.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "utils/shared_result.h"

#include "../../support/stderr_capture.h"
#include "../analytics/fake_analytics_client.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace zel;

namespace {

class RecordingEvents : public EventsNotifierHook
{
public:
    explicit RecordingEvents(QStringList *log)
        : m_log(log)
    {}
    void createEventsNotifier() override { m_log->append(QStringLiteral("events notifier")); }

private:
    QStringList *m_log;
};

class RecordingPush : public PushBase
{
public:
    explicit RecordingPush(QStringList *log)
        : m_log(log)
    {}
    QCoro::Task<> setupLocalNotifications() override
    {
        m_log->append(QStringLiteral("local notifications"));
        co_return;
    }
    void showRemoteMessage(const RemoteMessage &message) override
    {
        m_log->append(QStringLiteral("show ") + message.messageId);
    }

private:
    QStringList *m_log;
};

} // namespace

class TestInitializeApp : public QObject
{
    Q_OBJECT
    QStringList m_log;
    std::unique_ptr<engine::Engine> m_engine;

    // Puts the process-wide singletons and hooks back to a known state, since they would otherwise
    // carry over from the previous test. With failAnalytics set, the fake client is told to fail
    // its setup.
    void prepare(bool failAnalytics)
    {
        m_log.clear();
        m_engine = std::make_unique<engine::Engine>(engine::EngineProject{});
        AppBinding::ensureInitialized(m_engine.get());
        ZelPerf::resetInstanceForTest();
        ZelAnalytics::instance().resetForTest();
        ZelAnalytics::instance().setClient(
            std::make_unique<FakeAnalyticsClient>(&m_log, failAnalytics));
        EventsNotifierHook::install(std::make_unique<RecordingEvents>(&m_log));
        PushBase::install(std::make_unique<RecordingPush>(&m_log));
        ZelvaroSdk::instance().setAppSettingsForTest(std::nullopt);
    }

private Q_SLOTS:
    void cleanup()
    {
        // The binding was given a raw engine pointer in prepare(), so it is detached before the
        // engine is destroyed.
        AppBinding::ensureInitialized(nullptr);
        m_engine.reset();
    }

    void foregroundOrder()
    {
        prepare(false);
        // Starting from Severe makes the later check for Info meaningful: only initialize() can
        // have changed the level.
        Logger::setLevel(LogLevel::Severe);
        AppSettings settings;
        settings.serverAddress = QStringLiteral("https://main.example");
        // The task is kept rather than awaited at once, so the next two checks see what
        // initialize() did before the test waits for the rest.
        auto task = ZelvaroSdk::instance().initialize(settings);
        // Settings are there before anything is awaited; the logger is set up.
        QVERIFY(ZelvaroSdk::instance().hasAppSettings());
        QCOMPARE(Logger::level(), LogLevel::Info);
        QCoro::waitFor(std::move(task));
        QCOMPARE(m_log, (QStringList{QStringLiteral("events notifier"), QStringLiteral("setup"),
                                     QStringLiteral("super product=zelvaro"),
                                     QStringLiteral("super surface=linux"),
                                     QStringLiteral("super ui_version=kit_2026"),
                                     QStringLiteral("capture app_opened"),
                                     QStringLiteral("local notifications")}));
        // The performance tracker starts last and waits for the first frame.
        m_engine->reportFrame({});
        // This first frame ends the wait for the first frame and is not sampled. The next one is,
        // which is why frames() is 1 after two reports.
        QVERIFY(m_log.last().startsWith(QStringLiteral("capture perf_first_frame ")));
        m_engine->reportFrame({});
        QCOMPARE(ZelPerf::instance().frames(), 1);
    }

    void analyticsFailureDoesNotStopTheRest()
    {
        prepare(true);
        StderrCapture capture;
        QCoro::waitFor(ZelvaroSdk::instance().initialize(AppSettings{}));
        // The client logs "setup" and then fails, so no super properties and no app_opened follow,
        // yet the push step after it still runs.
        QCOMPARE(m_log, (QStringList{QStringLiteral("events notifier"), QStringLiteral("setup"),
                                     QStringLiteral("local notifications")}));
        QVERIFY(QString::fromUtf8(capture.text()).contains(QStringLiteral("analytics disabled")));
        // Frame sampling does not depend on analytics: again the first frame is used up by the
        // wait and the second is counted.
        m_engine->reportFrame({});
        m_engine->reportFrame({});
        QCOMPARE(ZelPerf::instance().frames(), 1);
    }

    void backgroundSkipsForegroundSteps()
    {
        prepare(false);
        // The third argument selects background mode. Analytics setup is left out as well, so
        // "setup" is missing from the log, and the tracker is not started, so a reported frame
        // leaves frames() at 0.
        QCoro::waitFor(ZelvaroSdk::instance().initialize(AppSettings{}, {}, true));
        QCOMPARE(m_log, (QStringList{QStringLiteral("events notifier"),
                                     QStringLiteral("local notifications")}));
        m_engine->reportFrame({});
        QCOMPARE(ZelPerf::instance().frames(), 0);
    }

    void backgroundMessageIsLoggedAndShown()
    {
        prepare(false);
        // This test does not go through initialize(), so it sets up the logger itself before it
        // captures stderr.
        initLogger();
        StderrCapture capture;
        QCoro::waitFor(ZelvaroSdk::instance().backgroundPushHandler(
            RemoteMessage{QStringLiteral("m1"), {{QStringLiteral("k"), QStringLiteral("v")}}}));
        const QString text = QString::fromUtf8(capture.text());
        QVERIFY2(text.contains(QStringLiteral("]: backgroundMessage: m1  {\"k\":\"v\"}")),
                 qPrintable(text));
        QCOMPARE(m_log, QStringList{QStringLiteral("show m1")});
    }

    void detachedFailuresReachTheRecorder()
    {
        QList<QString> sources;
        setUncaughtHandler(
            [&](const std::exception_ptr &, const QString &source) { sources.append(source); });
        // The gate holds the coroutine at its co_await, so the failure comes only after detached()
        // has returned. Opening it resumes the coroutine at once, which puts "zone" ahead of the
        // synchronous failure in the list.
        SharedResult<int> gate;
        // The gate is passed as a parameter because parameters are copied into the coroutine
        // frame, while captures would die with this temporary lambda.
        detached(
            [](SharedResult<int> g) -> QCoro::Task<> {
                co_await g;
                throw std::runtime_error("late failure");
            }(gate),
            QStringLiteral("zone"));
        QVERIFY(sources.isEmpty());
        gate.setValue(1);
        guardedZone([] { throw std::runtime_error("sync"); }, QStringLiteral("background_push"));
        QCOMPARE(sources,
                 (QList<QString>{QStringLiteral("zone"), QStringLiteral("background_push")}));
        // The handler refers to the local list, so it is removed before that list goes out of
        // scope.
        setUncaughtHandler({});
    }
};

QTEST_MAIN(TestInitializeApp)
#include "tst_initialize_app.moc"
