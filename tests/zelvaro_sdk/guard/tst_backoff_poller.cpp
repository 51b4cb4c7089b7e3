/*
 * Checks when BackoffPoller runs its poll: the delay after failures, the effect of the predicate
 * and of pokes, and what happens when it is stopped or destroyed in mid-poll. A ManualClock stands
 * in for time, so advancing it fires the timers that fall due and nextDue() tells the next planned
 * moment. Polls that must stay in flight wait on a SharedResult gate, which the test opens later.
 */
#include "core/guard/backoff_poller.h"
#include "utils/shared_result.h"

#include <QTest>

using namespace zel;

class TestBackoffPoller : public QObject
{
    Q_OBJECT

    struct Harness
    {
        // The clock and the flags are declared before the poller, so they are ready when it is
        // built and outlive it on destruction. The lambdas capture this, so a Harness must stay
        // where it was created.
        ManualClock clock;
        int polls = 0;
        bool fail = false;
        bool shouldPoll = true;
        BackoffPoller poller{QStringLiteral("preview_user_list"),
                             [this]() -> QCoro::Task<> {
                                 ++polls;
                                 if (fail)
                                     throw std::runtime_error("down");
                                 co_return;
                             },
                             [this] { return shouldPoll; }, &clock};
    };

private Q_SLOTS:
    // The delay starts at 5000 ms and doubles with each failure up to 60000. Three failures give
    // 5000 * 8 = 40000; four would give 80000 and are capped.
    void delays_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<qint64>("delay");
        QTest::newRow("0") << 0 << qint64(5000);
        QTest::newRow("1") << 1 << qint64(10000);
        QTest::newRow("2") << 2 << qint64(20000);
        QTest::newRow("3") << 3 << qint64(40000);
        QTest::newRow("4") << 4 << qint64(60000);
        QTest::newRow("20") << 20 << qint64(60000);
    }
    void delays()
    {
        QFETCH(int, failures);
        QFETCH(qint64, delay);
        Harness h;
        h.fail = true;
        h.poller.start();
        // Advancing by exactly the current delay triggers one failing poll per round.
        while (h.poller.failures() < failures)
            h.clock.advance(h.poller.delay());
        QCOMPARE(h.poller.delay(), delay);
    }

    void backsOffAndResets()
    {
        Harness h;
        h.fail = true;
        h.poller.start();
        QCOMPARE(h.clock.nextDue(), qint64(5000));
        h.clock.advance(5000); // first failure
        // Due times are absolute: the failure at 5000 plus the new delay of 10000 gives 15000, and
        // so on up to 75000.
        QCOMPARE(h.clock.nextDue(), qint64(15000));
        h.clock.advance(10000); // second
        QCOMPARE(h.clock.nextDue(), qint64(35000));
        h.clock.advance(20000); // third
        QCOMPARE(h.clock.nextDue(), qint64(75000));
        QCOMPARE(h.poller.failures(), 3);
        // A failing poller keeps its back-off when poked.
        h.poller.pokeNow();
        QCOMPARE(h.polls, 3);
        h.fail = false;
        h.clock.advance(40000);
        QCOMPARE(h.polls, 4);
        QCOMPARE(h.poller.failures(), 0);
        // The successful poll ran at 75000, and the delay is back to 5000.
        QCOMPARE(h.clock.nextDue(), qint64(80000));
    }

    void predicateSkipsWithoutCounting()
    {
        Harness h;
        h.shouldPoll = false;
        h.fail = true;
        h.poller.start();
        h.clock.advance(5000 * 4);
        QCOMPARE(h.polls, 0);
        QCOMPARE(h.poller.failures(), 0);
        // A skipped round still plans the next one; otherwise polling would not resume once the
        // predicate turns true.
        QCOMPARE(h.clock.pendingTimers(), 1);
    }

    void pokeNowPollsAtOnce()
    {
        Harness h;
        h.poller.pokeNow(); // not running: nothing
        QCOMPARE(h.polls, 0);
        h.poller.start();
        h.poller.pokeNow();
        QCOMPARE(h.polls, 1);
        // The clock still stands at 0, so the next regular poll is one base delay away.
        QCOMPARE(h.clock.nextDue(), qint64(5000));
    }

    void busyPollIsNotOverlappedAndStopEndsScheduling()
    {
        ManualClock clock;
        SharedResult<int> gate;
        int polls = 0;
        BackoffPoller poller(
            QStringLiteral("p"),
            [&]() -> QCoro::Task<> {
                ++polls;
                co_await gate;
            },
            {}, &clock);
        poller.start();
        clock.advance(5000);
        QVERIFY(poller.isBusy());
        // The first poll still waits at the gate, so the poke must not start a second one.
        poller.pokeNow();
        QCOMPARE(polls, 1);
        poller.stop();
        // The poll ends after stop(), so finishing it clears the busy state but must not plan
        // another timer.
        gate.setValue(1);
        QVERIFY(!poller.isBusy());
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void destroyedWhileBusy()
    {
        ManualClock clock;
        SharedResult<int> gate;
        {
            // The lambda holds a copy of the gate that shares its state with the outer one, so the
            // result can still be set after the poller is gone.
            BackoffPoller poller(
                QStringLiteral("p"), [gate]() -> QCoro::Task<> { co_await gate; }, {}, &clock);
            poller.start();
            clock.advance(5000);
        }
        gate.setValue(1); // must not touch the destroyed poller
        QCOMPARE(clock.pendingTimers(), 0);
    }
};

QTEST_GUILESS_MAIN(TestBackoffPoller)
#include "tst_backoff_poller.moc"
