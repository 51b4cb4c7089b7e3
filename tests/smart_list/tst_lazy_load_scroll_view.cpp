// When scrolling asks for the next page or for newer items: latches, the
// busy flag shared by both directions, and overscroll at an end.

#include "lazy_load_scroll_view.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QTest>

#include <memory>

using namespace zel;

namespace {
// Counts how often the view asks for more at each end. The view's callbacks capture `this`, so a
// Watcher must not be copied or moved. The call is counted before the wait, so a held load is
// already visible.
struct Watcher
{
    int ends = 0;
    int starts = 0;
    std::shared_ptr<QPromise<void>> gate; // when set, callbacks wait for it
    LazyLoadScrollView view{[this] { return call(ends); }, [this] { return call(starts); }};

    QCoro::Task<> call(int &counter)
    {
        ++counter;
        // The local copy keeps the promise alive while the callback waits, even if the test resets
        // `gate`.
        if (auto g = gate) {
            auto future = g->future();
            co_await future;
        }
    }
};
// The far end of the scroll range; tests write positions as distances from it.
constexpr double kMax = 1000;
} // namespace

class TstLazyLoadScrollView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void farEndLatch()
    {
        Watcher w;
        w.view.onScrollUpdate(kMax - 250, 0, kMax);
        QCOMPARE(w.ends, 0);
        // 250 px from the end is too far, 190 is within 200 and loads.
        w.view.onScrollUpdate(kMax - 190, 0, kMax);
        QCOMPARE(w.ends, 1);
        w.view.onScrollUpdate(kMax - 250, 0, kMax);
        w.view.onScrollUpdate(kMax - 150, 0, kMax);
        QCOMPARE(w.ends, 1); // stayed within 300 px: no second load
        // 301 px away re-arms the latch, and exactly 200 px already counts as near.
        w.view.onScrollUpdate(kMax - 301, 0, kMax);
        w.view.onScrollUpdate(kMax - 200, 0, kMax);
        QCOMPARE(w.ends, 2);
    }

    void nearEdgeLatch()
    {
        Watcher w;
        w.view.onScrollUpdate(0, 0, kMax);
        QCOMPARE(w.starts, 1);
        w.view.onScrollUpdate(50, 0, kMax);
        w.view.onScrollUpdate(0, 0, kMax);
        QCOMPARE(w.starts, 1);
        // Moving to 50 px kept the latch closed; 101 px re-arms it.
        w.view.onScrollUpdate(101, 0, kMax);
        w.view.onScrollUpdate(0, 0, kMax);
        QCOMPARE(w.starts, 2);
    }

    void overscrollIgnoresTheLatch()
    {
        Watcher w;
        w.view.onScrollUpdate(kMax - 100, 0, kMax);
        QCOMPARE(w.ends, 1);
        w.view.onOverscroll(kMax, 0, kMax);
        QCOMPARE(w.ends, 2);
        w.view.onOverscroll(kMax - 1, 0, kMax); // not at the end
        QCOMPARE(w.ends, 2);
    }

    void oneLoadAtATime()
    {
        Watcher w;
        w.gate = std::make_shared<QPromise<void>>();
        w.gate->start();
        w.view.onScrollUpdate(kMax - 100, 0, kMax);
        QVERIFY(w.view.isBusy());
        // Both requests meet a running load and are dropped, not queued: after the gate opens, one
        // more overscroll brings the count to 2, not 3.
        w.view.onOverscroll(kMax, 0, kMax);
        w.view.onScrollUpdate(0, 0, kMax);
        QCOMPARE(w.ends, 1);
        QCOMPARE(w.starts, 0);
        w.gate->finish();
        QTRY_VERIFY(!w.view.isBusy());
        w.gate.reset();
        w.view.onOverscroll(kMax, 0, kMax);
        QCOMPARE(w.ends, 2);
    }

    void failingCallbackFreesTheWatcher()
    {
        int calls = 0;
        LazyLoadScrollView view(
            [&calls]() -> QCoro::Task<> {
                ++calls;
                throw std::runtime_error("page failed");
                // Never reached, but it makes the lambda a coroutine, so the exception lands in
                // the task instead of leaving the call.
                co_return;
            },
            {});
        view.onOverscroll(kMax, 0, kMax);
        QTRY_VERIFY(!view.isBusy());
        view.onOverscroll(kMax, 0, kMax);
        QCOMPARE(calls, 2);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TstLazyLoadScrollView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lazy_load_scroll_view.moc"
