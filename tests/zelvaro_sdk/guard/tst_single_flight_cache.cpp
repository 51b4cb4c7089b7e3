/*
 * Checks that overlapping gets of one key share a single load, that a loaded value is reused until
 * it is 60 seconds old, and that a failed load reaches each waiter without being stored. Loads
 * hang on a gate that the test opens by hand, and time comes from a manual clock, so no test has
 * to sleep. Harness ties clock, cache, gate and load counter together, and collect runs one get
 * and notes its value or its error text.
 */
#include "utils/single_flight_cache.h"

#include <QTest>

using namespace zel;

class TestSingleFlightCache : public QObject
{
    Q_OBJECT

    struct Harness
    {
        // Declared before the cache, which is given its address, so it is constructed first and
        // destroyed last.
        ManualClock clock;
        SingleFlightCache<QString, int> cache{&clock};
        int loads = 0;
        // A load waits here until the test sets a value or an error. When the gate is set
        // beforehand, the load finishes at once.
        SharedResult<int> gate;

        SingleFlightCache<QString, int>::Loader loader()
        {
            // Captures the harness by pointer and reads gate only when a load runs, so a test may
            // swap in a new gate between loads. The harness must stay in place while a load is
            // pending.
            return [this]() -> QCoro::Task<int> {
                ++loads;
                co_return co_await gate;
            };
        }
    };

    // Starts a get and records its outcome.
    static QCoro::Task<> collect(Harness &h, QList<int> *values, QStringList *errors)
    {
        // The await sits inside the try so that a failed load ends up in errors. Both lists are
        // written after a suspension and must outlive it.
        try {
            values->append(co_await h.cache.get(QStringLiteral("k"), h.loader()));
        } catch (const std::exception &e) {
            errors->append(QString::fromUtf8(e.what()));
        }
    }

private Q_SLOTS:
    void sharesOneLoad()
    {
        Harness h;
        QList<int> values;
        QStringList errors;
        // A QCoro task starts at once and keeps running when its task object is dropped, so after
        // these two calls both gets are waiting on the gate.
        collect(h, &values, &errors);
        collect(h, &values, &errors);
        QCOMPARE(h.loads, 1);
        QVERIFY(h.cache.isInFlight(QStringLiteral("k")));
        // Both waiters are resumed before this returns, since the next check reads the values
        // without running an event loop.
        h.gate.setValue(5);
        QCOMPARE(values, (QList<int>{5, 5}));
        QVERIFY(!h.cache.isInFlight(QStringLiteral("k")));
    }

    void freshness_data()
    {
        QTest::addColumn<qint64>("after");
        QTest::addColumn<int>("loads");
        QTest::newRow("59 s") << qint64(59000) << 1;
        QTest::newRow("59.999 s") << qint64(59999) << 1;
        // The limit itself already counts as stale: at 59999 ms the stored value still serves, at
        // 60000 ms a second load runs.
        QTest::newRow("60 s") << qint64(60000) << 2;
        QTest::newRow("61 s") << qint64(61000) << 2;
    }
    void freshness()
    {
        QFETCH(qint64, after);
        QFETCH(int, loads);
        Harness h;
        h.gate.setValue(1);
        QList<int> values;
        QStringList errors;
        collect(h, &values, &errors);
        h.clock.advance(after);
        collect(h, &values, &errors);
        QCOMPARE(h.loads, loads);
        QCOMPARE(values, (QList<int>{1, 1}));
    }

    void freshValuesStayIntact()
    {
        ManualClock clock;
        SingleFlightCache<QString, QString> cache(&clock);
        auto loader = []() -> QCoro::Task<QString> { co_return QStringLiteral("script"); };
        QCOMPARE(QCoro::waitFor(cache.get(QStringLiteral("k"), loader)), QStringLiteral("script"));
        // The second and third reads use the stored value. If a read moved the string out instead
        // of copying it, a later one would come back empty.
        QCOMPARE(QCoro::waitFor(cache.get(QStringLiteral("k"), loader)), QStringLiteral("script"));
        QCOMPARE(QCoro::waitFor(cache.get(QStringLiteral("k"), loader)), QStringLiteral("script"));
    }

    void cacheGoneWhileLoading()
    {
        ManualClock clock;
        SharedResult<int> gate;
        std::optional<int> got;
        {
            SingleFlightCache<QString, int> cache(&clock);
            // Cache, gate and output pointer are passed as parameters because a coroutine keeps
            // its parameters in its own frame. Captures would die with this temporary lambda while
            // the load is still suspended.
            [](SingleFlightCache<QString, int> &c, SharedResult<int> g,
               std::optional<int> *out) -> QCoro::Task<> {
                // A named loader: g++ 12 destroys a lambda converted to a
                // std::function argument inside a co_await expression twice.
                SingleFlightCache<QString, int>::Loader loader = [g]() -> QCoro::Task<int> {
                    co_return co_await g;
                };
                *out = co_await c.get(QStringLiteral("k"), std::move(loader));
            }(cache, gate, &got);
        }
        gate.setValue(4); // must not touch the destroyed cache
        QCOMPARE(got, std::optional<int>(4));
    }

    void wallClockGoingBackDoesNotExtendFreshness()
    {
        Harness h;
        h.gate.setValue(1);
        QList<int> values;
        QStringList errors;
        collect(h, &values, &errors);
        h.clock.advance(61000);
        // The wall clock now reads 1970 although 61 seconds have passed. An age taken from wall
        // time would be negative and keep the value fresh, so a second load shows that elapsed
        // time decides.
        h.clock.setWallTime(QDateTime::fromMSecsSinceEpoch(0));
        collect(h, &values, &errors);
        QCOMPARE(h.loads, 2);
    }

    void failureIsSharedAndNotStored()
    {
        Harness h;
        QList<int> values;
        QStringList errors;
        collect(h, &values, &errors);
        collect(h, &values, &errors);
        h.gate.setError(std::make_exception_ptr(std::runtime_error("down")));
        QCOMPARE(errors, (QStringList{QStringLiteral("down"), QStringLiteral("down")}));
        QVERIFY(values.isEmpty());
        // A fresh gate lets the next load succeed. The two failed gets shared load one and this
        // get causes load two; had the failure been stored, loads would stay at 1.
        h.gate = SharedResult<int>();
        h.gate.setValue(3);
        collect(h, &values, &errors);
        QCOMPARE(h.loads, 2);
        QCOMPARE(values, QList<int>{3});
    }
};

QTEST_GUILESS_MAIN(TestSingleFlightCache)
#include "tst_single_flight_cache.moc"
