/*
 * Checks that GlobalProvider hands out one container for the whole process, so state written
 * through it outlives the ZelvaroApp objects that expose it; both tests share CountingNotifier,
 * whose constructor counter shows how often it was built.
 */
#include "core/global_provider.h"
#include "core/zelvaro_app.h"

#include <QTest>

using namespace zel;

namespace {
struct CountingNotifier
{
    static inline int created = 0;
    CountingNotifier() { ++created; }
    int value = 0;
};
} // namespace

class TestGlobalProvider : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void oneNotifierPerProcess()
    {
        auto &container = GlobalProvider::instance();
        QVERIFY(!container.contains<CountingNotifier>());
        container.read<CountingNotifier>().value = 5;
        QCOMPARE(container.read<CountingNotifier>().value, 5);
        QCOMPARE(CountingNotifier::created, 1);
    }

    void rootScopeOutlivesNothing()
    {
        {
            ZelvaroApp app;
            QCOMPARE(&app.container(), &GlobalProvider::instance());
            app.container().read<CountingNotifier>().value = 9;
        }
        // A rebuilt root scope finds the same state.
        ZelvaroApp again;
        QCOMPARE(again.container().read<CountingNotifier>().value, 9);
        // The counter covers the whole process, so it stays 1 across both tests and both app
        // objects.
        QCOMPARE(CountingNotifier::created, 1);
    }
};

QTEST_MAIN(TestGlobalProvider)
#include "tst_global_provider.moc"
