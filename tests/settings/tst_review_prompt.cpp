// The review prompt: the policy table, the stored record and the operation
// chain, with the platform marked unsupported as in this client and with a
// supported stand-in.
#include "core/analytics/zel_analytics.h"
#include "core/storage/storage.h"
#include "fake_analytics_client.h"
#include "screens/settings/review_controller.h"
#include "utils/clock.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QTest>

using namespace zel;

// Lets the decideReview table hold the enum in a column of its own, since addColumn and QFETCH
// look the type up by its meta-type id. The macro has to stand outside every namespace, hence the
// qualified name.
Q_DECLARE_METATYPE(zel::ReviewDecision)

namespace {
// One day in milliseconds, 86,400,000. The LL keeps the arithmetic in 64 bits: 200 days are
// 17,280,000,000 ms, more than a 32-bit int holds.
constexpr qint64 kDay = 24LL * 3600 * 1000;
// The order counts: storedKeys() answers in it, and firstRequestSeedsTheRecord compares with a
// list written the same way.
const QStringList kKeys{"review_first_seen_ms", "review_good_calls", "review_last_request_ms",
                        "review_last_request_version", "review_last_issue_ms"};

// Tests for presence, not for a value, so a key that holds 0 is listed too.
QStringList storedKeys()
{
    QStringList keys;
    for (const QString &k : kKeys)
        if (Storage::settings().contains(k))
            keys << k;
    return keys;
}

// Matches by prefix, so a longer event name that starts with the given one is returned as well.
// The lines keep their order in the log.
QStringList events(const QStringList &log, const QString &name)
{
    QStringList out;
    for (const QString &line : log)
        if (line.startsWith(QStringLiteral("capture ") + name))
            out << line;
    return out;
}
} // namespace

class TestReviewPrompt : public QObject
{
    Q_OBJECT
    QStringList m_log;
    // Shared by all tests and not set back between them, so the advance in issueOnAnEmptyRecord
    // carries over. Tests therefore read now() instead of expecting a fixed time.
    ManualClock m_clock;

    // No call is ever active for these controllers; that case is left to the decideReview table.
    // Leave native empty only where the request is not reached, as with an unsupported platform.
    ReviewController make(bool supported, std::function<QCoro::Task<bool>()> native = {},
                          std::function<QCoro::Task<QString>()> version = {})
    {
        if (!version)
            version = []() -> QCoro::Task<QString> { co_return QStringLiteral("1.0.67"); };
        // The clock goes in by address, so the controller and the test read the same time. The
        // controller is built in place in the caller, so it needs no copy or move.
        return ReviewController(ReviewController::Deps{std::make_shared<SharedPrefsReviewStore>(),
                                                       version, [] { return false; }, supported,
                                                       std::move(native), &m_clock});
    }

private Q_SLOTS:
    void initTestCase()
    {
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_log));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
    }
    void init()
    {
        // Removed, not zeroed: a record without a first-seen time is a case of its own, and two
        // tests start from it.
        for (const QString &k : kKeys)
            Storage::settings().remove(k);
        m_log.clear();
    }

    // The rows fix the order of the checks as well as the limits. "unsupported first" also has a
    // call running, and the call row would fail on age, issue and good calls too, yet each names
    // the check that comes first.
    void decideReview_data()
    {
        QTest::addColumn<bool>("supported");
        QTest::addColumn<bool>("call");
        QTest::addColumn<int>("firstSeenDays"); // -1: none
        QTest::addColumn<int>("issueDays");     // -1: none
        QTest::addColumn<int>("requestDays");   // -1: none
        QTest::addColumn<QString>("requestVersion");
        QTest::addColumn<int>("goodCalls");
        QTest::addColumn<ReviewDecision>("decision");
        QTest::newRow("ready") << true << false << 10 << -1 << -1 << "" << 3
                               << ReviewDecision::request;
        QTest::newRow("two good calls")
            << true << false << 10 << -1 << -1 << "" << 2 << ReviewDecision::notEnoughGoodCalls;
        QTest::newRow("issue 13 days ago")
            << true << false << 10 << 13 << -1 << "" << 3 << ReviewDecision::recentIssue;
        // Exactly 14 days, 1,209,600,000 ms, is already enough; the row above shows that 13 days
        // are not.
        QTest::newRow("issue 14 days ago")
            << true << false << 20 << 14 << -1 << "" << 3 << ReviewDecision::request;
        QTest::newRow("call, whatever the record")
            << true << true << -1 << 1 << 1 << "" << 0 << ReviewDecision::callActive;
        QTest::newRow("unsupported first")
            << false << true << 10 << -1 << -1 << "" << 3 << ReviewDecision::unsupportedPlatform;
        QTest::newRow("never seen")
            << true << false << -1 << -1 << -1 << "" << 3 << ReviewDecision::tooNew;
        QTest::newRow("six days") << true << false << 6 << -1 << -1 << "" << 3
                                  << ReviewDecision::tooNew;
        // The versions differ and the other values pass, so only the age of the last request can
        // refuse here.
        QTest::newRow("requested 119 days ago") << true << false << 200 << -1 << 119 << "1.0.1" << 3
                                                << ReviewDecision::recentlyRequested;
        QTest::newRow("same version")
            << true << false << 200 << -1 << 121 << "1.0.67" << 3 << ReviewDecision::sameVersion;
    }
    void decideReview()
    {
        QFETCH(bool, supported);
        QFETCH(bool, call);
        QFETCH(int, firstSeenDays);
        QFETCH(int, issueDays);
        QFETCH(int, requestDays);
        QFETCH(QString, requestVersion);
        QFETCH(int, goodCalls);
        QFETCH(ReviewDecision, decision);
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(1767225600000);
        // Turns a table column into a time: -1 gives no value, 13 gives the moment 1,123,200,000
        // ms before now.
        const auto ago = [&](int days) -> std::optional<QDateTime> {
            if (days < 0)
                return std::nullopt;
            return now.addMSecs(-days * kDay);
        };
        ReviewState state;
        state.firstSeen = ago(firstSeenDays);
        state.lastIssue = ago(issueDays);
        state.lastRequest = ago(requestDays);
        if (!requestVersion.isEmpty())
            state.lastRequestVersion = requestVersion;
        state.goodCalls = goodCalls;
        // Qualified because the slot of the same name hides the free function inside this class.
        QCOMPARE(zel::decideReview(call, now, state, supported, QStringLiteral("1.0.67")),
                 decision);
    }

    // As in this client: the record is seeded, nothing is asked or sent.
    void firstRequestSeedsTheRecord()
    {
        // The key exists before the request and is missing from the list expected below, so saving
        // the record has to drop it.
        Storage::settings().setValue(QStringLiteral("review_last_issue_ms"), QString());
        ReviewController controller = make(false);
        const auto decision = QCoro::waitFor(controller.maybeRequest());
        QCOMPARE(decision, std::optional<ReviewDecision>(ReviewDecision::unsupportedPlatform));
        QCOMPARE(storedKeys(), (QStringList{"review_first_seen_ms", "review_good_calls"}));
        // Compared to the millisecond, which works only because the controller takes its time from
        // m_clock and not from the system.
        QCOMPARE(Storage::settings().value("review_first_seen_ms").toLongLong(),
                 m_clock.now().toMSecsSinceEpoch());
        QCOMPARE(Storage::settings().value("review_good_calls").toLongLong(), 0);
        QVERIFY(events(m_log, "review_requested").isEmpty());
    }

    void issueOnAnEmptyRecord()
    {
        m_clock.advance(1234);
        ReviewController controller = make(false);
        QCoro::waitFor(controller.issueReported());
        const qint64 now = m_clock.now().toMSecsSinceEpoch();
        QCOMPARE(Storage::settings().value("review_first_seen_ms").toLongLong(), now);
        QCOMPARE(Storage::settings().value("review_last_issue_ms").toLongLong(), now);
        QCOMPARE(Storage::settings().value("review_good_calls").toLongLong(), 0);
        QVERIFY(!Storage::settings().contains("review_last_request_ms"));
    }

    // Two requests started together run one after the other: the second
    // sees the record the first one saved.
    void requestsRunInOrder()
    {
        const qint64 t0 = m_clock.now().toMSecsSinceEpoch();
        // Ten days and three good calls match the "ready" row, so the first request passes the
        // policy.
        Storage::settings().setValue("review_first_seen_ms", t0 - 10 * kDay);
        Storage::settings().setValue("review_good_calls", 3);
        QStringList order;
        int asked = 0;
        // The closure has to outlive the task, because a coroutine lambda reaches its captures
        // through it after each suspension. The captured locals are declared before the controller
        // and so are destroyed after it.
        ReviewController controller = make(true, [&]() -> QCoro::Task<bool> {
            const int mine = ++asked;
            order << QStringLiteral("ask %1").arg(mine);
            // The first request waits on the event loop while the second is queued.
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(20);
            co_await timer;
            order << QStringLiteral("asked %1").arg(mine);
            co_return true;
        });
        // Both are started before either is awaited; waiting for the first one then runs the event
        // loop that fires the timer.
        auto first = controller.maybeRequest();
        auto second = controller.maybeRequest();
        const auto a = QCoro::waitFor(std::move(first));
        const auto b = QCoro::waitFor(std::move(second));
        QCOMPARE(a, std::optional<ReviewDecision>(ReviewDecision::request));
        // The first request was granted: the second sees the fresh request.
        QCOMPARE(b, std::optional<ReviewDecision>(ReviewDecision::recentlyRequested));
        // The second request is refused by the policy and never reaches the native call.
        QCOMPARE(order, (QStringList{"ask 1", "asked 1"}));
        QCOMPARE(Storage::settings().value("review_good_calls").toLongLong(), 0);
        QCOMPARE(Storage::settings().value("review_last_request_version").toString(),
                 QStringLiteral("1.0.67"));
        const QStringList sent = events(m_log, "review_requested");
        QCOMPARE(sent.size(), 1);
        // The event carries the count from before the reset, 3, although the stored count is 0 by
        // now.
        QCOMPARE(sent[0], QStringLiteral("capture review_requested good_calls=3,"
                                         "install_days_bucket=7-13,available=true"));
    }

    void failedOperationKeepsTheChainGoing()
    {
        // The co_return after the throw makes this lambda a coroutine, so the exception surfaces
        // when the task is awaited and not at the call itself.
        ReviewController controller = make(false, {}, []() -> QCoro::Task<QString> {
            throw std::runtime_error("no package information");
            co_return QString();
        });
        // The failure arrives as an empty optional, not as an exception, and the issue reported
        // next is still stored.
        QCOMPARE(QCoro::waitFor(controller.maybeRequest()), std::optional<ReviewDecision>());
        QCoro::waitFor(controller.issueReported());
        QVERIFY(Storage::settings().contains("review_last_issue_ms"));
    }

    void buckets_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("bucket");
        // Pairs on both sides of a limit: 13 and 14, 89 and 90.
        QTest::newRow("13") << 13 << "7-13";
        QTest::newRow("14") << 14 << "14-29";
        QTest::newRow("89") << 89 << "30-89";
        QTest::newRow("90") << 90 << "90+";
    }
    void buckets()
    {
        QFETCH(int, days);
        QFETCH(QString, bucket);
        // With 13 days the record is 13 days and one hour old. Cut to whole days that is 13,
        // bucket 7-13; rounded up it would be 14 and land in 14-29.
        const qint64 now = m_clock.now().toMSecsSinceEpoch();
        // Whole days: a little more than the days, less than one more.
        Storage::settings().setValue("review_first_seen_ms", now - days * kDay - 3600 * 1000);
        Storage::settings().setValue("review_good_calls", 5);
        ReviewController controller = make(true, []() -> QCoro::Task<bool> { co_return false; });
        // The decision tells that the policy agreed, not that the prompt appeared: it is "request"
        // although the native call answers false.
        QCOMPARE(QCoro::waitFor(controller.maybeRequest()),
                 std::optional<ReviewDecision>(ReviewDecision::request));
        const QStringList sent = events(m_log, "review_requested");
        QCOMPARE(sent.size(), 1);
        // The comma closes the value, so a bucket that merely starts with the expected text does
        // not pass.
        QVERIFY2(sent[0].contains(QStringLiteral("install_days_bucket=") + bucket + u','),
                 qPrintable(sent[0]));
        QVERIFY(sent[0].endsWith(QStringLiteral("available=false")));
        // Not available: the record keeps its count.
        QCOMPARE(Storage::settings().value("review_good_calls").toLongLong(), 5);
    }
};

// The class with Q_OBJECT lives in a .cpp file, so moc's output has to be included after it.
QTEST_MAIN(TestReviewPrompt)
#include "tst_review_prompt.moc"
