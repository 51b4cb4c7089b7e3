/*
 * Checks that the loader covers its host while an operation runs, stays for a minimum time and
 * passes the operation's value or exception on to the caller. A case advances the manual clock to
 * say how long the operation took, then fires its Gate to end it. The service keeps its host and
 * clock in static state, so both are set before each case and taken away after it.
 */
#include "app_localizations.h"
#include "core/ui/one_shot.h"
#include "widgets/ui/loader_service.h"
#include "zel_l10n.h"
#include "zel_localization_scope.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace zel;

namespace {
// An operation that ends when the test says so.
struct Gate
{
    OneShot done;
    // Suspends until done is fired, and only then throws or returns. The coroutine reads done
    // through its Gate, so the Gate has to outlive the task.
    QCoro::Task<int> op(int value, bool fail)
    {
        co_await done.wait();
        if (fail)
            throw std::runtime_error("failed");
        co_return value;
    }
};
// A QCoro task starts at once, so the loader is already up when this call returns. The outcome is
// written through the pointers later, and what they point to has to live until then.
QCoro::Task<> showGate(Gate *gate, bool fail, std::optional<int> *result, bool *failed)
{
    try {
        *result = co_await LoaderService::show(gate->op(7, fail));
    } catch (const std::runtime_error &) {
        *failed = true;
    }
}
} // namespace

class TstLoaderService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_host = std::make_unique<QWidget>();
        m_host->resize(400, 300);
        m_host->show();
        LoaderService::setOverlayHost(m_host.get());
        LoaderService::setClock(&m_clock);
    }
    void cleanup()
    {
        // The loader is hidden and the host forgotten here because the next init() replaces
        // m_host, which deletes the old widget.
        LoaderService::hide();
        LoaderService::setOverlayHost(nullptr);
        LoaderService::setClock(nullptr);
    }

    // A quick operation keeps the loader for 100 ms in all; a slow one drops
    // it as soon as it ends; a failure still waits, then reaches the caller.
    void minimumTime_data()
    {
        QTest::addColumn<qint64>("operationMs");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<qint64>("visibleMs");
        // After 30 ms the loader has 70 ms of its 100 left, and a failure waits just as long.
        // After 2000 ms the minimum is long past and nothing is added.
        QTest::newRow("30 ms") << qint64(30) << false << qint64(100);
        QTest::newRow("2 s") << qint64(2000) << false << qint64(2000);
        QTest::newRow("failure after 30 ms") << qint64(30) << true << qint64(100);
    }
    void minimumTime()
    {
        QFETCH(qint64, operationMs);
        QFETCH(bool, fail);
        QFETCH(qint64, visibleMs);
        // The clock runs on from row to row, so only the difference from this start means
        // anything.
        const qint64 start = m_clock.monotonicMs();
        Gate gate;
        std::optional<int> result;
        bool failed = false;
        auto run = showGate(&gate, fail, &result, &failed);
        QVERIFY(LoaderService::isShown());
        QCOMPARE(LoaderService::overlay()->geometry(), m_host->rect());
        m_clock.advance(operationMs);
        gate.done.fire();
        // Once the operation has ended, either the loader is gone (the slow row) or a timer holds
        // it for the rest of the minimum.
        QTRY_VERIFY(!LoaderService::isShown() || m_clock.pendingTimers() > 0);
        if (m_clock.pendingTimers() > 0) {
            QVERIFY(LoaderService::isShown());
            // Moves exactly to the due time, so that the total compared below is exact: 30 + 70 =
            // 100.
            m_clock.advance(m_clock.nextDue() - m_clock.monotonicMs());
        }
        QTRY_VERIFY(!LoaderService::isShown());
        QCOMPARE(m_clock.monotonicMs() - start, visibleMs);
        QTRY_VERIFY(result.has_value() || failed);
        QCOMPARE(failed, fail);
        if (!fail)
            QCOMPARE(*result, 7);
    }

    void overlappingShareOneOverlay()
    {
        Gate a, b;
        auto first = LoaderService::show(a.op(1, false));
        QWidget *overlay = LoaderService::overlay();
        auto second = LoaderService::show(b.op(2, false));
        QCOMPARE(LoaderService::overlay(), overlay);
        QCOMPARE(m_host->findChildren<QWidget *>(QStringLiteral("LoaderOverlay")).size(), 1);
        // Past the 100 ms minimum, so the loader can go as soon as an operation ends.
        m_clock.advance(150);
        a.done.fire();
        // The first operation to end takes the shared overlay away, though the second is still
        // running.
        QTRY_VERIFY(!LoaderService::isShown());
        b.done.fire();
        QCOMPARE(QCoro::waitFor(std::move(second)), 2);
        QCOMPARE(QCoro::waitFor(std::move(first)), 1);
    }

    void overlayBlocksClicks()
    {
        auto *button = new QWidget(m_host.get());
        button->setGeometry(0, 0, 400, 300);
        button->show();
        Gate gate;
        auto task = LoaderService::show(gate.op(1, false));
        // childAt() gives the topmost visible child at the middle of the host. The widget made
        // earlier fills the same area, so finding the overlay proves that it lies above.
        QWidget *at = m_host->childAt(200, 150);
        QCOMPARE(at &&
                     (at == LoaderService::overlay() || LoaderService::overlay()->isAncestorOf(at)),
                 true);
        m_clock.advance(100);
        gate.done.fire();
        QCOMPARE(QCoro::waitFor(std::move(task)), 1);
    }

    // The spinner is announced with the catalogue's text of the window's
    // language, and follows a change of that language while it is shown.
    void labelFromCatalogue()
    {
        auto *scope = new ZelLocalizationScope(m_host.get());
        scope->setLocale(ZelLocale::fromName(QStringLiteral("uk")));
        Gate gate;
        auto task = LoaderService::show(gate.op(1, false));
        auto *spinner = LoaderService::overlay()->findChild<KitBlockingSpinner *>();
        QVERIFY(spinner);
        QCOMPARE(spinner->accessibleName(), scope->l10n().commonLoading());
        QVERIFY(!spinner->accessibleName().isEmpty());
        scope->setLocale(ZelLocale::fromName(QStringLiteral("en")));
        // The new text is there straight after setLocale(), without a turn of the event loop.
        QCOMPARE(spinner->accessibleName(), scope->l10n().commonLoading());
        QCOMPARE(spinner->accessibleName(), QStringLiteral("Loading"));
        // Nothing else moves this clock, so without the step the minimum time would never pass and
        // waitFor() would not return.
        m_clock.advance(100);
        gate.done.fire();
        QCOMPARE(QCoro::waitFor(std::move(task)), 1);
        delete scope;
    }

    void withoutHostStillRuns()
    {
        LoaderService::setOverlayHost(nullptr);
        Gate gate;
        auto task = LoaderService::show(gate.op(5, false));
        // Without a host there is nothing to show, yet the operation still runs and its 5 comes
        // back.
        QVERIFY(!LoaderService::isShown());
        gate.done.fire();
        m_clock.advance(100);
        QCOMPARE(QCoro::waitFor(std::move(task)), 5);
    }

private:
    ManualClock m_clock;
    std::unique_ptr<QWidget> m_host;
};

QTEST_MAIN(TstLoaderService)
#include "tst_loader_service.moc"
