// The floating window's gestures with synthetic input and an injected clock.

#include "view_fixture.h"

#include "floating_draggable_widget.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace zel;
using namespace zeltest;

namespace {
// Host 800 x 600: right bound 588, top bound 12, bottom bound 428.
struct Fixture
{
    // Both lambdas capture this, so a Fixture must stay where it was built; the tests keep it as a
    // local and never copy it. The bounds follow from a 200 x 160 card and a 12 px margin: 800 -
    // 200 - 12 = 588 and 600 - 160 - 12 = 428.
    Fixture()
    {
        host.root->resize(800, 600);
        host.layout->setContentsMargins(0, 0, 0, 0);
        FloatingDraggableWidget::Config config;
        config.onTap = [this] { ++taps; };
        card = new FloatingDraggableWidget(new QLabel(QStringLiteral("mini")), config,
                                           host.root.get());
        card->setClock([this] { return now; });
        host.show();
    }
    // Jumps the clock far past the end of a spring and ticks once, so an animation finishes
    // without real waiting.
    void settle()
    {
        now += 5000;
        card->tick();
    }
    // panUpdate takes a movement, not a position, so the target becomes an offset from the card's
    // current place. The pan stays open until the caller ends it with panEnd. Targets must lie
    // inside the limits shown in dragClamps, or the card stops short.
    void dragTo(double x, double y)
    {
        card->panStart();
        card->panUpdate(QPointF(x - card->x(), y - card->y()));
    }
    ThemedWindow host;
    FloatingDraggableWidget *card;
    qint64 now = 1000;
    int taps = 0;
};
} // namespace

// Gestures are driven by calling the press and pan methods directly, except in realClickTaps and
// realDragMovesAndSnaps, which send mouse events to the child under the pointer. Time passes for
// the card only when a test moves the fixture's clock, so limits and springs do not depend on the
// machine's speed. Each test run builds its own Fixture, so no position, peek or tap count carries
// over.
class TstFloatingWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstPlacement()
    {
        Fixture f;
        QVERIFY(f.card->isPlaced());
        QCOMPARE(f.card->x(), 588.0);
        // Not a corner: 600 - 160 - 360 leaves 80 px below the card, a distance the resize rows
        // rely on.
        QCOMPARE(f.card->y(), 360.0);
        QCOMPARE(f.card->geometry(), QRect(588, 360, 200, 160));
    }

    void tapTimeLimit_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("taps");
        QTest::newRow("199 ms taps") << 199 << 1;
        // The limit is exclusive: for a press at 1000, a release at 1199 taps and one at 1200 does
        // not.
        QTest::newRow("200 ms does nothing") << 200 << 0;
    }
    void tapTimeLimit()
    {
        QFETCH(int, ms);
        QFETCH(int, taps);
        Fixture f;
        f.card->pressDown();
        QVERIFY(f.card->isLifted());
        f.now += ms;
        f.card->pressUp();
        QCOMPARE(f.taps, taps);
        QVERIFY(!f.card->isPressed());
    }

    void realClickTaps()
    {
        Fixture f;
        // QTest delivers events straight to the widget it is given, so the child in the middle of
        // the card is looked up first. The clock stands still during the click, which makes it a 0
        // ms press.
        QWidget *surface = f.card->childAt(100, 80);
        QVERIFY(surface);
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(100, 80));
        QCOMPARE(f.taps, 1);
    }

    void realDragMovesAndSnaps()
    {
        Fixture f;
        QWidget *surface = f.card->childAt(100, 80);
        QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(100, 80));
        f.now += 50;
        // Moving 40 px along each axis is enough to turn the press into a pan.
        QTest::mouseMove(surface, QPoint(60, 40));
        QVERIFY(f.card->isDragging());
        QVERIFY(!f.card->isPressed()); // the pan cancelled the press
        // The next move covers 360 px sideways in 400 ms, about 900 px/s. That is below the 2200
        // used in release_data, so the card snaps to a corner instead of peeking.
        f.now += 400;
        QTest::mouseMove(surface, QPoint(-300, -200));
        f.now += 400;
        QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(-300, -200));
        QCOMPARE(f.taps, 0);
        QVERIFY(!f.card->isDragging());
        f.settle();
        QCOMPARE(QPointF(f.card->x(), f.card->y()), QPointF(12, 12));
    }

    void dragClamps()
    {
        Fixture f;
        f.card->panStart();
        f.card->panUpdate(QPointF(-5000, -5000));
        // Sideways, 70 of the card's 200 px may leave the host, so 130 stay visible: 800 - 130 =
        // 670 on the right. Vertically the margins still hold.
        QCOMPARE(QPointF(f.card->x(), f.card->y()), QPointF(-70, 12));
        f.card->panUpdate(QPointF(9000, 9000));
        QCOMPARE(QPointF(f.card->x(), f.card->y()), QPointF(670, 428));
    }

    void release_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<QPointF>("velocity");
        QTest::addColumn<QPointF>("target");
        QTest::addColumn<int>("peek");
        using P = FloatingDraggableWidget::PeekSide;
        // The card's centre is (300 + 100, 220 + 80) = (400, 300), exactly the middle of the host,
        // and the tie goes to left and top.
        QTest::newRow("middle goes top-left")
            << QPointF(300, 220) << QPointF() << QPointF(12, 12) << int(P::none);
        // The speed carries the card over to a right-hand corner, but a peek also needs it to
        // start in the half it flies towards.
        QTest::newRow("fling right from left half snaps")
            << QPointF(100, 300) << QPointF(3000, 0) << QPointF(588, 428) << int(P::none);
        QTest::newRow("exactly 2200 does not peek")
            << QPointF(500, 300) << QPointF(2200, 0) << QPointF(588, 428) << int(P::none);
        // The downward speed rules out a peek and also takes the card from the upper half to the
        // bottom corner.
        QTest::newRow("diagonal is not horizontal")
            << QPointF(500, 100) << QPointF(3000, 2000) << QPointF(588, 428) << int(P::none);
        // A peeking card leaves 20 px visible, 800 - 20 = 780 here and 20 - 200 = -180 on the
        // left, and keeps its height.
        QTest::newRow("fling right peeks")
            << QPointF(500, 100) << QPointF(2300, 0) << QPointF(780, 100) << int(P::right);
        QTest::newRow("fling left peeks")
            << QPointF(100, 200) << QPointF(-2300, 100) << QPointF(-180, 200) << int(P::left);
        QTest::newRow("slow release near bottom-left")
            << QPointF(40, 400) << QPointF(10, 10) << QPointF(12, 428) << int(P::none);
    }
    void release()
    {
        QFETCH(QPointF, at);
        QFETCH(QPointF, velocity);
        QFETCH(QPointF, target);
        QFETCH(int, peek);
        Fixture f;
        f.dragTo(at.x(), at.y());
        QCOMPARE(QPointF(f.card->x(), f.card->y()), at);
        f.card->panEnd(velocity);
        QCOMPARE(int(f.card->peekSide()), peek);
        QCOMPARE(f.card->springTarget(), std::optional(target));
        QVERIFY(f.card->isAnimating());
        f.now += 16;
        f.card->tick();
        // One 16 ms step must already move the card; the last condition excuses a row released
        // exactly on its target.
        QVERIFY(f.card->x() != at.x() || f.card->y() != at.y() || target == at);
        f.settle();
        QVERIFY(!f.card->isAnimating());
        QCOMPARE(QPointF(f.card->x(), f.card->y()), target);
    }

    void tapEndsPeekAtTheSameHeight()
    {
        Fixture f;
        f.dragTo(500, 150);
        f.card->panEnd(QPointF(3000, 0));
        f.settle();
        QCOMPARE(f.card->x(), 780.0);
        f.card->pressDown();
        f.now += 50;
        f.card->pressUp();
        QCOMPARE(f.taps, 0); // the tap ended the peek instead
        QCOMPARE(f.card->peekSide(), FloatingDraggableWidget::PeekSide::none);
        f.settle();
        QCOMPARE(QPointF(f.card->x(), f.card->y()), QPointF(588, 150));
    }

    void dragClearsPeek()
    {
        Fixture f;
        f.dragTo(100, 150);
        f.card->panEnd(QPointF(-3000, 0));
        f.settle();
        QCOMPARE(f.card->peekSide(), FloatingDraggableWidget::PeekSide::left);
        f.card->panStart();
        QCOMPARE(f.card->peekSide(), FloatingDraggableWidget::PeekSide::none);
        // Released without speed at x = -180, the card snaps to a corner, so the tap below meets a
        // card that no longer peeks.
        f.card->panEnd(QPointF());
        f.settle();
        f.card->pressDown();
        f.card->pressUp();
        QCOMPARE(f.taps, 1); // a short tap now runs the action
    }

    // A resized window keeps the card in its corner, at the same distances
    // from the edges it rests against, kept inside the margins; the way back
    // brings it to where it was.
    void resizedWindowKeepsTheCardInItsCorner_data()
    {
        QTest::addColumn<QPointF>("releasedAt");
        QTest::addColumn<QPointF>("velocity");
        QTest::addColumn<QSize>("resized");
        QTest::addColumn<QPointF>("expected");
        // A negative x marks rows that skip the drag and leave the card at its first place.
        const QPointF none(-1, -1);
        QTest::newRow("first place, the window grows")
            << none << QPointF() << QSize(1600, 1000) << QPointF(1388, 760);
        QTest::newRow("first place, the window shrinks")
            << none << QPointF() << QSize(500, 400) << QPointF(288, 160);
        // Keeping 80 px below would give 250 - 160 - 80 = 10, above the top margin, so y is held
        // at 12.
        QTest::newRow("first place, too small for its distance")
            << none << QPointF() << QSize(400, 250) << QPointF(188, 12);
        QTest::newRow("top-left, the window grows")
            << QPointF(100, 100) << QPointF() << QSize(1600, 1000) << QPointF(12, 12);
        QTest::newRow("top-right, the window grows")
            << QPointF(500, 100) << QPointF() << QSize(1600, 1000) << QPointF(1388, 12);
        QTest::newRow("bottom-left, the window grows")
            << QPointF(100, 400) << QPointF() << QSize(1600, 1000) << QPointF(12, 828);
        QTest::newRow("bottom-right, the window grows")
            << QPointF(500, 400) << QPointF() << QSize(1600, 1000) << QPointF(1388, 828);
        QTest::newRow("bottom-right, the window shrinks")
            << QPointF(500, 400) << QPointF() << QSize(640, 480) << QPointF(428, 308);
        QTest::newRow("peeking right, the window grows")
            << QPointF(500, 100) << QPointF(3000, 0) << QSize(1600, 1000) << QPointF(1580, 100);
        QTest::newRow("peeking left, the window grows")
            << QPointF(100, 100) << QPointF(-3000, 0) << QSize(1600, 1000) << QPointF(-180, 100);
    }

    void resizedWindowKeepsTheCardInItsCorner()
    {
        QFETCH(QPointF, releasedAt);
        QFETCH(QPointF, velocity);
        QFETCH(QSize, resized);
        QFETCH(QPointF, expected);
        Fixture f;
        if (releasedAt.x() >= 0) {
            f.dragTo(releasedAt.x(), releasedAt.y());
            f.card->panEnd(velocity);
            f.settle();
        }
        const QPointF before(f.card->x(), f.card->y());
        f.host.root->resize(resized);
        // The clock is not advanced, so the card must reach its new place at once, without a
        // spring.
        QApplication::processEvents();
        QCOMPARE(QPointF(f.card->x(), f.card->y()), expected);
        QCOMPARE(f.card->pos(), expected.toPoint());
        // The way back needs the remembered distance, not one measured after clamping. In the 400
        // x 250 row, y = 12 leaves 78 px below, which would bring the card back to 362 instead of
        // 360.
        f.host.root->resize(800, 600);
        QApplication::processEvents();
        QCOMPARE(QPointF(f.card->x(), f.card->y()), before);
    }

    // A resize while the card springs to a corner puts it in that corner of
    // the resized window.
    void resizeWhileSpringingEndsInTheCorner()
    {
        Fixture f;
        f.dragTo(500, 400);
        f.card->panEnd(QPointF());
        QVERIFY(f.card->isAnimating());
        // The spring was heading for (588, 428), which is no corner at the new size, so the resize
        // has to end it.
        f.host.root->resize(1600, 1000);
        QApplication::processEvents();
        QVERIFY(!f.card->isAnimating());
        QCOMPARE(QPointF(f.card->x(), f.card->y()), QPointF(1388, 828));
    }

    // While it is held, the card stays under the pointer.
    void resizeWhileDraggingLeavesTheCard()
    {
        Fixture f;
        f.dragTo(300, 200);
        f.host.root->resize(1600, 1000);
        QApplication::processEvents();
        QCOMPARE(QPointF(f.card->x(), f.card->y()), QPointF(300, 200));
        // The corner is chosen for the new size: the card's centre (400, 280) lies left of and
        // above the middle (800, 500).
        f.card->panEnd(QPointF());
        f.settle();
        QCOMPARE(QPointF(f.card->x(), f.card->y()), QPointF(12, 12));
    }

    void liftedLookAnimates()
    {
        Fixture f;
        f.card->pressDown();
        // After 150 ms the shrink to 93% is complete, 200 to 186 px; cancelling the press takes as
        // long to undo it.
        f.now += 150;
        f.card->tick();
        QCOMPARE(f.card->geometry().width(), qRound(200 * 0.93));
        f.card->pressCancel();
        f.now += 150;
        f.card->tick();
        QCOMPARE(f.card->geometry().width(), 200);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstFloatingWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_floating_window.moc"
