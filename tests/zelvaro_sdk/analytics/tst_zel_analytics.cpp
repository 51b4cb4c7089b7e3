/*
 * Drives the ZelAnalytics singleton against a fake client that writes each call it gets as a line
 * of text into a list, so the tests can compare exact calls and their order. The singleton is
 * shared by the whole process, so a test that reads the log starts with useClient(), then runs
 * initPosthog(), before which events are dropped. The remaining tests need no client: they check
 * which errors count as expected transport trouble or as reportable issues, how an error gets its
 * reported mark, and how an uncaught error is logged.
 */
#include "core/analytics/error_classifier.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "utils/logger.h"

#include "../../support/stderr_capture.h"
#include "fake_analytics_client.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <system_error>

using namespace zel;

namespace {

// Private to this test, so the classifier cannot name it as a C++ type; it can tell it from a
// plain std::runtime_error only by its type name or its text.
class SocketException : public std::runtime_error
{
public:
    SocketException()
        : std::runtime_error("socket closed")
    {}
};

} // namespace

class TestZelAnalytics : public QObject
{
    Q_OBJECT
    QStringList m_log;
    // Borrowed pointer: the singleton takes ownership in useClient(), so use this only in a test
    // that has called useClient() first.
    FakeAnalyticsClient *m_client = nullptr;

    // Gives a test an empty log and a singleton that is not yet set up. The fake keeps a pointer
    // to m_log, so the list is cleared and reused, not replaced.
    void useClient(bool failSetup)
    {
        m_log.clear();
        // Without this reset the state left by an earlier test would carry over, and
        // eventsBeforeSetUpAreDropped() would start with analytics already running.
        ZelAnalytics::instance().resetForTest();
        auto client = std::make_unique<FakeAnalyticsClient>(&m_log, failSetup);
        // Must come before the move below, which leaves the unique_ptr null.
        m_client = client.get();
        ZelAnalytics::instance().setClient(std::move(client));
    }

private Q_SLOTS:
    // Qt Test runs this once before the other slots. The tests that capture stderr look for the
    // logger's formatted lines there.
    void initTestCase() { initLogger(); }

    // Super properties have to be registered before app_opened is captured, and the whole list is
    // compared, so an extra or reordered call fails. identity() relies on these being five
    // entries.
    void setUpOrder()
    {
        useClient(false);
        auto &a = ZelAnalytics::instance();
        QCoro::waitFor(a.initPosthog());
        QVERIFY(a.isInitialized());
        QCOMPARE(m_log,
                 (QStringList{QStringLiteral("setup"), QStringLiteral("super product=zelvaro"),
                              QStringLiteral("super surface=linux"),
                              QStringLiteral("super ui_version=kit_2026"),
                              QStringLiteral("capture app_opened")}));
    }

    void eventsBeforeSetUpAreDropped()
    {
        useClient(false);
        auto &a = ZelAnalytics::instance();
        a.track(ZelEvents::homeTabSelected(QStringLiteral("chats")));
        QCoro::waitFor(a.logScreen(QStringLiteral("/home")));
        QCoro::waitFor(a.setUser(QStringLiteral("7")));
        QVERIFY(m_log.isEmpty());
        QCoro::waitFor(a.initPosthog());
        // A call that had been queued and replayed after app_opened would show up here as the last
        // entry.
        QCOMPARE(m_log.last(), QStringLiteral("capture app_opened"));
        // track() is not awaited, so the client must have been called by the time it returns.
        a.track(ZelEvents::homeTabSelected(QStringLiteral("ai")));
        QCOMPARE(m_log.last(), QStringLiteral("capture home_tab_selected tab=ai"));
    }

    // The fake records "setup" and then fails. Nothing may follow that entry: no super properties,
    // no app_opened, and none of the later calls.
    void failedSetUpTurnsAnalyticsOff()
    {
        useClient(true);
        auto &a = ZelAnalytics::instance();
        StderrCapture capture;
        // waitFor() rethrows what the task throws, so reaching the next line also shows that
        // initPosthog() keeps the failure to itself.
        QCoro::waitFor(a.initPosthog());
        const QString text = QString::fromUtf8(capture.text());
        QVERIFY(!a.isInitialized());
        QCOMPARE(m_log, QStringList{QStringLiteral("setup")});
        QVERIFY2(text.contains(QStringLiteral("zel [WARNING ")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("PostHog init failed — analytics disabled")));
        a.track(ZelEvents::logout);
        QCoro::waitFor(a.logEvent(ZelEvents::logout));
        QCoro::waitFor(a.setUser(std::nullopt));
        QCOMPARE(m_log, QStringList{QStringLiteral("setup")});
    }

    // Sets only the host, leaves the other config fields at their defaults and installs no fake.
    // Set-up has to end quietly, uninitialised, with the same "analytics disabled" words that a
    // failing client produces.
    void emptyKeyIsTheDisabledPath()
    {
        ZelAnalytics::instance().resetForTest();
        AnalyticsConfig config;
        config.host = QStringLiteral("https://capture.test");
        ZelAnalytics::instance().setConfig(config);
        StderrCapture capture;
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
        QVERIFY(!ZelAnalytics::instance().isInitialized());
        QVERIFY(QString::fromUtf8(capture.text()).contains(QStringLiteral("analytics disabled")));
    }

    // One setter covers both directions: a user id becomes "identify", and std::nullopt becomes
    // "reset".
    void identity()
    {
        useClient(false);
        auto &a = ZelAnalytics::instance();
        QCoro::waitFor(a.initPosthog());
        QCoro::waitFor(a.setUser(QStringLiteral("42")));
        QCoro::waitFor(a.setUser(std::nullopt));
        QCoro::waitFor(a.logScreen(QStringLiteral("/home")));
        // Skips the five entries that set-up writes, from "setup" to "capture app_opened", as
        // listed in setUpOrder().
        QCOMPARE(m_log.mid(5), (QStringList{QStringLiteral("identify 42"), QStringLiteral("reset"),
                                            QStringLiteral("screen /home")}));
    }

    // The same client failure is seen through both entry points: track() has no caller waiting for
    // a result and hides it, while logEvent() passes it on to whoever awaits it.
    void trackSwallowsLogEventReports()
    {
        useClient(false);
        auto &a = ZelAnalytics::instance();
        QCoro::waitFor(a.initPosthog());
        // Set only after set-up, because set-up itself captures app_opened and would fail too.
        m_client->failCapture = true;
        a.track(ZelEvents::logout); // must not throw
        // The exception is caught inside the coroutine and turned into a bool. The lambda is a
        // temporary, but waitFor() blocks until the task is done within this same expression, so
        // its captured references stay valid across the co_await.
        const bool threw = QCoro::waitFor([&]() -> QCoro::Task<bool> {
            try {
                co_await a.logEvent(ZelEvents::logout);
            } catch (const std::runtime_error &) {
                co_return true;
            }
            co_return false;
        }());
        QVERIFY(threw);
    }

    // The "which" number selects a case in transportClassifier(), so a new row needs a matching
    // case there. The error is built in the test because the table holds only the number.
    void transportClassifier_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<bool>("expected");
        QTest::newRow("network failure") << 0 << true;
        QTest::newRow("timeout failure") << 1 << true;
        QTest::newRow("server failure") << 2 << true;
        QTest::newRow("unknown with socket cause") << 3 << true;
        QTest::newRow("unknown without cause") << 4 << false;
        QTest::newRow("protocol failure") << 5 << false;
        QTest::newRow("socket type") << 6 << true;
        QTest::newRow("connection refused text") << 7 << true;
        QTest::newRow("plain runtime error") << 8 << false;
        QTest::newRow("none") << 9 << false;
    }
    void transportClassifier()
    {
        QFETCH(int, which);
        QFETCH(bool, expected);
        std::exception_ptr error;
        switch (which) {
        case 0:
            error = std::make_exception_ptr(ApiFailure::transport(QStringLiteral("x"), false));
            break;
        case 1:
            error = std::make_exception_ptr(ApiFailure::transport(QStringLiteral("x"), true));
            break;
        case 2:
            // The server did answer here, yet a 500 counts as expected transport trouble. Case 5
            // has the same exception type with a 404 and does not.
            error = std::make_exception_ptr(RpcException(QStringLiteral("internal"), {}, 500));
            break;
        case 3:
            // from() wraps the foreign exception in a failure of kind unknown and keeps the
            // original as its cause. The classifier has to look into that cause, since case 4 has
            // the same kind without one and must give false.
            error = std::make_exception_ptr(
                ApiFailure::from(std::make_exception_ptr(SocketException())));
            break;
        case 4:
            error = std::make_exception_ptr(ApiFailure(
                ApiFailureKind::unknown, QStringLiteral("unknown"), QStringLiteral("?")));
            break;
        case 5:
            error = std::make_exception_ptr(RpcException(QStringLiteral("notFound"), {}, 404));
            break;
        case 6:
            error = std::make_exception_ptr(SocketException());
            break;
        case 7:
            // Same C++ type as case 8, so only the message text can make the difference.
            error = std::make_exception_ptr(std::runtime_error("Connection refused by peer"));
            break;
        case 8:
            error = std::make_exception_ptr(std::runtime_error("bad index"));
            break;
        // Row 9 lands here and leaves the exception_ptr null, which the classifier must accept and
        // answer with false.
        default:
            break;
        }
        QCOMPARE(isExpectedTransportError(error), expected);
    }

    // A status of 0 means that the failure carries no HTTP status; issueClassifier() turns it into
    // std::nullopt.
    void issueClassifier_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("report");
        QTest::newRow("unauthorized") << "notAuthorized"
                                      << "" << 401 << false;
        QTest::newRow("unsupported") << "serverUnsupported"
                                     << "" << 0 << false;
        // This row and the next share the reason notAllowed and have no status, so the message
        // alone decides whether the failure is reported.
        QTest::newRow("duplicate reaction") << "notAllowed"
                                            << "a duplicate reaction" << 0 << false;
        QTest::newRow("other notAllowed") << "notAllowed"
                                          << "closed" << 0 << true;
        QTest::newRow("server") << "internal"
                                << "" << 502 << false;
        // A reply with status 200 that cannot be parsed is reported, whereas the 502 above is not.
        QTest::newRow("bad response") << "invalid_json"
                                      << "" << 200 << true;
        // Unlike the 401 in the first row, a 403 is reported.
        QTest::newRow("access denied") << "accessDenied"
                                       << "" << 403 << true;
    }
    void issueClassifier()
    {
        QFETCH(QString, reason);
        QFETCH(QString, message);
        QFETCH(int, status);
        QFETCH(bool, report);
        const RpcException failure(reason, message,
                                   status ? std::optional<int>(status) : std::nullopt);
        QCOMPARE(shouldReportAsIssue(failure), report);
    }

    // The mark is set only when the result is a failure and an error is passed along. The first
    // two calls each lack one of these and must leave the error unmarked.
    void reportedMarks()
    {
        auto &a = ZelAnalytics::instance();
        const auto failure = std::make_exception_ptr(RpcException(QStringLiteral("x"), {}, 400));
        a.reportApiResult(10, QStringLiteral("m"), true, failure);
        QVERIFY(!wasErrorReported(failure));
        a.reportApiResult(10, QStringLiteral("m"), false);
        QVERIFY(!wasErrorReported(failure));
        a.reportApiResult(10, QStringLiteral("m"), false, failure);
        QVERIFY(wasErrorReported(failure));
        // The same failure caught again by value still carries the mark.
        QVERIFY(wasErrorReported(ApiFailure::from(failure)));
        // Neither a QString nor an int derives from std::exception. Marking them must do no harm,
        // but they cannot carry the mark, so the query still says false.
        const auto text = std::make_exception_ptr(QStringLiteral("text"));
        const auto number = std::make_exception_ptr(42);
        markErrorReported(text);
        markErrorReported(number);
        QVERIFY(!wasErrorReported(text));
        QVERIFY(!wasErrorReported(number));
        const auto other = std::make_exception_ptr(std::runtime_error("x"));
        // Checked before marking, so the true below can only come from the mark on this very error
        // and not from the earlier calls.
        QVERIFY(!wasErrorReported(other));
        markErrorReported(other);
        QVERIFY(wasErrorReported(other));
    }

    // Only the start and the end of the text are compared, which leaves the part between the level
    // and the closing bracket free to vary from run to run.
    void uncaughtIsLoggedSevere()
    {
        StderrCapture capture;
        ZelAnalytics::recordUncaught(std::make_exception_ptr(std::runtime_error("boom")),
                                     QStringLiteral("#0 frame"), QStringLiteral("zone"));
        const QString text = QString::fromUtf8(capture.text());
        QVERIFY2(text.startsWith(QStringLiteral("zel [SEVERE ")), qPrintable(text));
        // The error's text and the stack trace the recorder was handed are on the line.
        QVERIFY2(text.endsWith(QStringLiteral("]: uncaught zone: boom (stack: #0 frame)\n")),
                 qPrintable(text));
    }
};

// Creates a QCoreApplication without a GUI, which is enough for the event loop that waitFor()
// runs.
QTEST_GUILESS_MAIN(TestZelAnalytics)
#include "tst_zel_analytics.moc"
