// The join-failure toast over the window: a design-kit toast at the bottom
// centre, removed after 4 s on the clock, and never removed twice.
#include "kit_toast.h"
#include "overlay_toast.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

using namespace zel;

namespace {
class CountingPage : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        event->accept();
    }
};
} // namespace

class TestOverlayToast : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shownAtTheBottomCentreAndRemovedAfterFourSeconds()
    {
        ManualClock clock;
        QWidget window;
        window.resize(800, 600);
        auto *page = new CountingPage;
        page->setParent(&window);
        page->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QPointer<QWidget> entry =
            showOverlayToast(&window, QStringLiteral("Couldn't connect"), clock);
        QVERIFY(entry);
        QCOMPARE(entry->parentWidget(), &window);
        QCOMPARE(entry->geometry(), window.rect());
        QVERIFY(entry->isVisible());
        auto *toast = entry->findChild<KitToast *>();
        QVERIFY(toast);
        QCOMPARE(toast->message(), QStringLiteral("Couldn't connect"));
        // Centred, its card 20 above the bottom.
        const QRect card = toast->cardRect().translated(toast->pos());
        QCOMPARE(card.bottom() + 1, 600 - 20);
        QVERIFY(qAbs(card.center().x() - 400) <= 1);
        // Clicks go through to the page.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, card.center());
        QCOMPARE(page->presses, 1);
        // A resize keeps it at the bottom centre.
        window.resize(600, 500);
        QCoreApplication::processEvents();
        QCOMPARE(entry->geometry(), window.rect());

        clock.advance(3999);
        QVERIFY(entry);
        clock.advance(1);
        QVERIFY(!entry);
        QCOMPARE(clock.pendingTimers(), 0);
    }

    // An entry that something else removed first is not removed again, and
    // two toasts each go on their own time.
    void anEntryRemovedBeforeIsNotRemovedTwice()
    {
        ManualClock clock;
        QWidget window;
        window.resize(400, 300);
        QPointer<QWidget> first = showOverlayToast(&window, QStringLiteral("one"), clock);
        clock.advance(1000);
        QPointer<QWidget> second = showOverlayToast(&window, QStringLiteral("two"), clock);
        delete first.data();
        QVERIFY(!first);
        clock.advance(3000);
        QVERIFY(second);
        clock.advance(1000);
        QVERIFY(!second);
        QVERIFY(window.findChildren<KitToast *>().isEmpty());
        // The overlay going first leaves nothing to remove either.
        auto overlay = std::make_unique<QWidget>();
        QPointer<QWidget> orphan = showOverlayToast(overlay.get(), QStringLiteral("three"), clock);
        overlay.reset();
        QVERIFY(!orphan);
        clock.advance(4000);
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void noOverlayShowsNothing()
    {
        ManualClock clock;
        QVERIFY(!showOverlayToast(nullptr, QStringLiteral("x"), clock));
        QCOMPARE(clock.pendingTimers(), 0);
    }

    // Secrets never reach the screen.
    void secretsAreReduced()
    {
        ManualClock clock;
        QWidget window;
        window.resize(400, 300);
        QPointer<QWidget> entry = showOverlayToast(
            &window, QStringLiteral("failed: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln"),
            clock);
        auto *toast = entry->findChild<KitToast *>();
        QVERIFY(!toast->message().contains(QStringLiteral("eyJhbGciOiJIUzI1NiJ9")));
        clock.advance(4000);
        QVERIFY(!entry);
    }
};

QTEST_MAIN(TestOverlayToast)
#include "tst_overlay_toast.moc"
