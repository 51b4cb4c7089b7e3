// The overlay's pure layout: where the anchor, the menu area and its content go
// for anchors near every edge, with and without a top menu, and when too tall.

#include "menu_position_calculator.h"
#include "overlay_menu_layout_delegate.h"

#include <QTest>

using namespace qam;

Q_DECLARE_METATYPE(QMarginsF)

class TstMenuPositionCalculator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void calculate_data();
    void calculate();
    void resolveAnchorX_data();
    void resolveAnchorX();
    void equalityIgnoresTheMenuRect();
    void placement_data();
    void placement();
    void slotsWithoutChildrenAreNotPlaced();
    void relayoutOnlyOnComparedChange_data();
    void relayoutOnlyOnComparedChange();
};

void TstMenuPositionCalculator::calculate_data()
{
    QTest::addColumn<QSizeF>("screen");
    QTest::addColumn<QMarginsF>("padding");
    QTest::addColumn<QRectF>("anchor");
    QTest::addColumn<QSizeF>("bottom");
    QTest::addColumn<QSizeF>("top");
    QTest::addColumn<QSizeF>("anchorSize");
    QTest::addColumn<QRectF>("menuRect");
    QTest::addColumn<QPointF>("anchorOffset");
    QTest::addColumn<bool>("scrollMode");
    QTest::addColumn<QSizeF>("contentSize");

    const QSizeF screen(400, 800);
    const QMarginsF inset(0, 24, 0, 0);
    const QMarginsF none;

    // The worked case: a top bar as wide as the screen pulls the area to x 0.
    QTest::newRow("middle, bar above")
        << screen << inset << QRectF(20, 300, 200, 60) << QSizeF(216, 180) << QSizeF(400, 52)
        << QSizeF(200, 60) << QRectF(0, 248, 400, 292) << QPointF(100, 52) << false
        << QSizeF(400, 292);
    // Near the top edge: the area cannot start above the top inset.
    QTest::newRow("top edge, clamped to the inset")
        << screen << inset << QRectF(20, 10, 200, 60) << QSizeF(216, 180) << QSizeF(400, 52)
        << QSizeF(200, 60) << QRectF(0, 24, 400, 292) << QPointF(100, 52) << false
        << QSizeF(400, 292);
    // Near the bottom edge: the menu opens upwards as far as it must.
    QTest::newRow("bottom edge, moved up")
        << screen << inset << QRectF(20, 760, 200, 40) << QSizeF(216, 180) << QSizeF(400, 52)
        << QSizeF(200, 40) << QRectF(0, 528, 400, 272) << QPointF(100, 52) << false
        << QSizeF(400, 272);
    // Near the left edge without a top menu: the area starts at the anchor.
    QTest::newRow("left edge, no top menu")
        << screen << none << QRectF(0, 100, 120, 40) << QSizeF(216, 180) << QSizeF(0, 0)
        << QSizeF(120, 40) << QRectF(0, 100, 216, 220) << QPointF(48, 0) << false
        << QSizeF(216, 220);
    // Near the right edge: the area is pulled left to stay on screen.
    QTest::newRow("right edge, pulled in")
        << screen << none << QRectF(330, 100, 60, 40) << QSizeF(216, 180) << QSizeF(0, 0)
        << QSizeF(60, 40) << QRectF(184, 100, 216, 220) << QPointF(78, 0) << false
        << QSizeF(216, 220);
    // Side padding keeps the area off both edges.
    QTest::newRow("right edge with side padding")
        << screen << QMarginsF(16, 0, 16, 0) << QRectF(380, 100, 20, 40) << QSizeF(216, 180)
        << QSizeF(0, 0) << QSizeF(20, 40) << QRectF(168, 100, 216, 220) << QPointF(98, 0) << false
        << QSizeF(216, 220);
    // An anchor wider than the room is shown scaled (500 -> 400, height * 0.8).
    QTest::newRow("wider than the screen")
        << screen << none << QRectF(-50, 200, 500, 100) << QSizeF(216, 180) << QSizeF(0, 0)
        << QSizeF(400, 80) << QRectF(0, 200, 400, 260) << QPointF(0, 0) << false
        << QSizeF(400, 260);
    // A wide anchor with a narrow bottom menu: the anchor sits at x 0.
    QTest::newRow("anchor wider than its menus")
        << screen << none << QRectF(0, 200, 400, 64) << QSizeF(216, 180) << QSizeF(0, 0)
        << QSizeF(400, 64) << QRectF(0, 200, 400, 244) << QPointF(0, 0) << false
        << QSizeF(400, 244);
    // Exactly as tall as the room: still no scrolling.
    QTest::newRow("exactly fits") << screen << inset << QRectF(0, 300, 400, 596) << QSizeF(216, 180)
                                  << QSizeF(0, 0) << QSizeF(400, 596) << QRectF(0, 24, 400, 776)
                                  << QPointF(0, 0) << false << QSizeF(400, 776);
    // One pixel taller: the full screen height scrolls, content keeps the padding.
    QTest::newRow("too tall, scrolls")
        << screen << QMarginsF(0, 24, 0, 8) << QRectF(0, 100, 400, 700) << QSizeF(216, 180)
        << QSizeF(400, 52) << QSizeF(400, 700) << QRectF(0, 0, 400, 800) << QPointF(0, 52) << true
        << QSizeF(400, 964);
    // A screen narrower than its padding leaves no room and no negative widths.
    QTest::newRow("no room at all")
        << QSizeF(20, 800) << QMarginsF(16, 0, 16, 0) << QRectF(0, 100, 20, 40) << QSizeF(216, 180)
        << QSizeF(0, 0) << QSizeF(0, 0) << QRectF(16, 100, 0, 180) << QPointF(108, 0) << false
        << QSizeF(0, 180);
}

void TstMenuPositionCalculator::calculate()
{
    QFETCH(QSizeF, screen);
    QFETCH(QMarginsF, padding);
    QFETCH(QRectF, anchor);
    QFETCH(QSizeF, bottom);
    QFETCH(QSizeF, top);

    const MenuPositionResult r =
        MenuPositionCalculator(screen, padding).calculate(anchor, bottom, top);
    QTEST(r.anchorSize, "anchorSize");
    QTEST(r.menuRect, "menuRect");
    QTEST(r.anchorOffset, "anchorOffset");
    QTEST(r.scrollMode, "scrollMode");
    QTEST(r.contentSize, "contentSize");
}

void TstMenuPositionCalculator::resolveAnchorX_data()
{
    QTest::addColumn<double>("anchor");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("bottom");
    QTest::addColumn<double>("x");
    QTest::newRow("top wider") << 200.0 << 400.0 << 216.0 << 100.0;
    QTest::newRow("bottom wider") << 100.0 << 150.0 << 300.0 << 100.0;
    QTest::newRow("anchor widest") << 400.0 << 300.0 << 216.0 << 0.0;
    QTest::newRow("no top menu") << 100.0 << 0.0 << 216.0 << 58.0;
    QTest::newRow("nothing measured") << 100.0 << 0.0 << 0.0 << 0.0;
}

void TstMenuPositionCalculator::resolveAnchorX()
{
    QFETCH(double, anchor);
    QFETCH(double, top);
    QFETCH(double, bottom);
    QTEST(MenuPositionCalculator::resolveAnchorX(anchor, top, bottom), "x");
}

void TstMenuPositionCalculator::equalityIgnoresTheMenuRect()
{
    const MenuPositionCalculator calc(QSizeF(400, 800), QMarginsF());
    const auto a = calc.calculate(QRectF(0, 100, 100, 40), QSizeF(216, 180));
    const auto moved = calc.calculate(QRectF(0, 300, 100, 40), QSizeF(216, 180));
    QVERIFY(a.menuRect != moved.menuRect);
    QVERIFY(a == moved); // only the place differs: no new layout
    const auto taller = calc.calculate(QRectF(0, 100, 100, 60), QSizeF(216, 180));
    QVERIFY(!(a == taller));
    QVERIFY(qHash(a) != qHash(moved)); // the hash still sees every field
}

void TstMenuPositionCalculator::placement_data()
{
    QTest::addColumn<bool>("scrollMode");
    QTest::addColumn<double>("scrollOffset");
    QTest::addColumn<QSizeF>("natural");
    QTest::addColumn<QSizeF>("shown");
    QTest::addColumn<QSizeF>("top");
    QTest::addColumn<QPointF>("anchorOffset");
    QTest::addColumn<QRectF>("anchorRect");
    QTest::addColumn<QRectF>("topRect");
    QTest::addColumn<QRectF>("bottomRect");

    // Anchor under the bar, menu under the anchor, both centred on it.
    QTest::newRow("resting") << false << 0.0 << QSizeF(200, 60) << QSizeF(200, 60)
                             << QSizeF(400, 52) << QPointF(100, 52) << QRectF(100, 52, 200, 60)
                             << QRectF(0, 0, 400, 52) << QRectF(92, 112, 216, 180);
    // Without a top menu the anchor starts the content.
    QTest::newRow("no top menu") << false << 0.0 << QSizeF(100, 40) << QSizeF(100, 40)
                                 << QSizeF(0, 0) << QPointF(58, 0) << QRectF(58, 0, 100, 40)
                                 << QRectF(108, 0, 0, 0) << QRectF(0, 40, 216, 180);
    // A scaled anchor: the menus centre on the shown width, the box keeps the natural size.
    QTest::newRow("scaled anchor")
        << false << 0.0 << QSizeF(500, 100) << QSizeF(400, 80) << QSizeF(0, 0) << QPointF(0, 0)
        << QRectF(0, 0, 500, 100) << QRectF(200, 0, 0, 0) << QRectF(92, 80, 216, 180);
    // Scroll mode: the anchor moves down by the top inset, the bar sits at the
    // inset and the menu sticks to the visible bottom minus the bottom inset.
    QTest::newRow("scroll mode at 0")
        << true << 0.0 << QSizeF(400, 700) << QSizeF(400, 700) << QSizeF(400, 52) << QPointF(0, 52)
        << QRectF(0, 76, 400, 700) << QRectF(0, 24, 400, 52) << QRectF(92, 612, 216, 180);
    QTest::newRow("scroll mode scrolled")
        << true << 150.0 << QSizeF(400, 700) << QSizeF(400, 700) << QSizeF(400, 52)
        << QPointF(0, 52) << QRectF(0, 76, 400, 700) << QRectF(0, 24, 400, 52)
        << QRectF(92, 762, 216, 180);
}

void TstMenuPositionCalculator::placement()
{
    QFETCH(bool, scrollMode);
    QFETCH(double, scrollOffset);
    QFETCH(QSizeF, natural);
    QFETCH(QSizeF, shown);
    QFETCH(QSizeF, top);
    QFETCH(QPointF, anchorOffset);

    OverlayMenuLayoutDelegate d;
    d.anchorX = anchorOffset.x();
    d.anchorY = anchorOffset.y();
    d.anchorNaturalSize = natural;
    d.anchorSize = shown;
    d.topSize = top;
    d.bottomSize = QSizeF(216, 180);
    d.scrollOffset = scrollOffset;
    d.scrollMode = scrollMode;
    d.viewportHeight = 800;
    d.contentHeight = 964;
    d.padding = QMarginsF(0, 24, 0, 8);

    const auto placed = d.performLayout(true, true, true);
    QVERIFY(placed.anchor && placed.top && placed.bottom);
    QTEST(*placed.anchor, "anchorRect");
    QTEST(*placed.top, "topRect");
    QTEST(*placed.bottom, "bottomRect");
}

void TstMenuPositionCalculator::slotsWithoutChildrenAreNotPlaced()
{
    OverlayMenuLayoutDelegate d;
    d.anchorNaturalSize = d.anchorSize = QSizeF(100, 40);
    d.bottomSize = QSizeF(216, 180);
    const auto placed = d.performLayout(true, false, true);
    QVERIFY(placed.anchor);
    QVERIFY(!placed.top);
    QVERIFY(placed.bottom);
}

void TstMenuPositionCalculator::relayoutOnlyOnComparedChange_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("relayout");
    for (int f = 0; f <= 11; ++f)
        QTest::addRow("field %d", f) << f << (f <= 8);
}

void TstMenuPositionCalculator::relayoutOnlyOnComparedChange()
{
    QFETCH(int, field);
    OverlayMenuLayoutDelegate old;
    old.anchorNaturalSize = old.anchorSize = QSizeF(100, 40);
    old.topSize = QSizeF(400, 52);
    old.bottomSize = QSizeF(216, 180);
    old.contentHeight = 272;
    old.viewportHeight = 272;
    OverlayMenuLayoutDelegate d = old;
    switch (field) {
    case 0:
        d.anchorX += 1;
        break;
    case 1:
        d.anchorY += 1;
        break;
    case 2:
        d.anchorNaturalSize.rwidth() += 1;
        break;
    case 3:
        d.anchorSize.rheight() += 1;
        break;
    case 4:
        d.topSize.rwidth() += 1;
        break;
    case 5:
        d.bottomSize.rheight() += 1;
        break;
    case 6:
        d.scrollOffset += 1;
        break;
    case 7:
        d.contentHeight += 1;
        break;
    case 8:
        d.viewportHeight += 1;
        break;
    // Neither the flag nor the padding nor the constant choices alone ask for a layout.
    case 9:
        d.scrollMode = true;
        break;
    case 10:
        d.padding = QMarginsF(0, 24, 0, 0);
        break;
    case 11:
        d.stickyBehavior = StickyMenuBehavior::none;
        break;
    }
    QTEST(d.shouldRelayout(old), "relayout");
}

QTEST_APPLESS_MAIN(TstMenuPositionCalculator)
#include "tst_menu_position_calculator.moc"
