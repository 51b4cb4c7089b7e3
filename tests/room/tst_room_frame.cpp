// The room frame decoder and the time-bound await on a driven clock.
#include "core/callkit/room/room_frame.h"
#include "core/callkit/room/timed_await.h"

#include <QtTest>

using namespace zel;

// The decoder test is a plain table. The awaitAtMost tests use SharedResult as an operation that
// ends when the test says so, and mostly a ManualClock, so that time moves only through advance().
class TstRoomFrame : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decodes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("kind");
        QTest::newRow("response") << QByteArray(
                                         R"({"type":"response","id":3,"ok":true,"result":{}})")
                                  << true << int(RoomServerFrame::Kind::Response);
        // The ok column says whether the frame can be decoded, not whether the request succeeded.
        // A refused request is still a well-formed response as long as it carries an error.
        QTest::newRow("failed response")
            << QByteArray(R"({"type":"response","id":3,"ok":false,"error":{"code":"x"}})") << true
            << int(RoomServerFrame::Kind::Response);
        QTest::newRow("event") << QByteArray(R"({"type":"event","event":"recording"})") << true
                               << int(RoomServerFrame::Kind::Event);
        QTest::newRow("error") << QByteArray(R"({"type":"error","message":"bad"})") << true
                               << int(RoomServerFrame::Kind::Error);
        // From here on the rows are refused: broken JSON, a top level that is no object, or a
        // field the frame type needs is missing or out of range. Their kind is never compared.
        QTest::newRow("cut") << QByteArray(R"({"type":"event","event":)") << false << 0;
        QTest::newRow("array") << QByteArray("[1]") << false << 0;
        QTest::newRow("no id") << QByteArray(R"({"type":"response","ok":true})") << false << 0;
        // An id of zero is refused just as a missing one is, so a response has to name a request
        // with a non-zero id.
        QTest::newRow("id zero") << QByteArray(R"({"type":"response","id":0,"ok":true})") << false
                                 << 0;
        QTest::newRow("failure without error")
            << QByteArray(R"({"type":"response","id":1,"ok":false})") << false << 0;
        QTest::newRow("event without word") << QByteArray(R"({"type":"event"})") << false << 0;
        QTest::newRow("unknown type") << QByteArray(R"({"type":"x"})") << false << 0;
    }
    void decodes()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(int, kind);
        QString error;
        // A refused frame gives an empty optional and has to fill in the error text as well.
        const auto frame = parseRoomServerFrame(text, &error);
        QCOMPARE(frame.has_value(), ok);
        if (ok)
            QCOMPARE(int(frame->kind), kind);
        else
            QVERIFY(!error.isEmpty());
    }

    void awaitAtMostTimesOutAndKeepsTheLateResult()
    {
        ManualClock clock;
        SharedResult<int> source;
        SharedResult<int> late;
        // Takes the SharedResult by value, yet setting the source later still ends the wait:
        // copies share one result.
        auto slow = [](SharedResult<int> s) -> QCoro::Task<int> { co_return co_await s; };
        bool timedOut = false;
        auto run = [&]() -> QCoro::Task<> {
            try {
                co_await awaitAtMost(clock, slow(source), 1000, late);
            } catch (const AwaitTimeout &) {
                timedOut = true;
            }
        };
        auto task = run();
        // Checks both sides of the limit: at 999 ms the await still holds, and the next
        // millisecond ends it.
        clock.advance(999);
        QVERIFY(!timedOut);
        clock.advance(1);
        QVERIFY(timedOut);
        // The timeout belongs to the caller only. The late result stays open until the slow
        // operation really ends.
        QVERIFY(!late.isDone());
        // The operation was not cancelled by the timeout, so its value still arrives, now through
        // late instead of the await that gave up.
        source.setValue(7);
        QVERIFY(late.isDone());
        QCOMPARE(QCoro::waitFor(slow(late)), 7);
    }

    // Uses real time, so waitFor() has to turn the event loop for the 50 ms timer to fire. No late
    // result is passed, so whatever comes afterwards is dropped.
    void awaitAtMostOnTheSystemClock()
    {
        SharedResult<int> never;
        auto slow = [](SharedResult<int> s) -> QCoro::Task<int> { co_return co_await s; };
        auto run = [&]() -> QCoro::Task<bool> {
            try {
                co_await awaitAtMost(Clock::system(), slow(never), 50);
            } catch (const AwaitTimeout &) {
                co_return true;
            }
            co_return false;
        };
        QVERIFY(QCoro::waitFor(run()));
        never.setValue(0); // lets the abandoned task end
    }

    void awaitAtMostPassesResultAndFailure()
    {
        ManualClock clock;
        SharedResult<int> source;
        int got = 0;
        auto slow = [](SharedResult<int> s) -> QCoro::Task<int> { co_return co_await s; };
        auto run = [&]() -> QCoro::Task<> {
            got = co_await awaitAtMost(clock, slow(source), 1000);
        };
        auto task = run();
        // The clock has not moved at all, so the value has to come from the source ending and not
        // from the limit.
        source.setValue(5);
        QCOMPARE(got, 5);
        QCOMPARE(clock.pendingTimers(), 0); // the limit's timer is gone

        // A failure of the awaited operation has to reach the caller as it was thrown, with its
        // own text, and not be turned into a timeout.
        SharedResult<int> failing;
        QString failure;
        auto run2 = [&]() -> QCoro::Task<> {
            try {
                co_await awaitAtMost(clock, slow(failing), 1000);
            } catch (const std::runtime_error &e) {
                failure = QString::fromUtf8(e.what());
            }
        };
        auto task2 = run2();
        failing.setError(std::make_exception_ptr(std::runtime_error("broken")));
        QCOMPARE(failure, QStringLiteral("broken"));
    }
};

QTEST_GUILESS_MAIN(TstRoomFrame)
#include "tst_room_frame.moc"
