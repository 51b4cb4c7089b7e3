// Where a section's sticky header and body sit for a scroll position, in
// normal and reversed lists, and the constraints handed to the body.

#include "sliver_sticky_header.h"

#include <QTest>

using namespace zel;

// Checks a pure calculation: extents and scroll constraints go in, a geometry comes out, with no
// widgets involved. The first table covers where header and body sit and how much is painted, the
// second what the body is told about the space left to it.
class TstSliverStickyHeader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void positions_data()
    {
        // h and b are the extents of header and body, so the scroll offset and rpe the remaining
        // paint extent; the last four columns are the expected results.
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<double>("h");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("so");
        QTest::addColumn<double>("rpe");
        QTest::addColumn<double>("header");
        QTest::addColumn<double>("body");
        QTest::addColumn<double>("paint");
        QTest::addColumn<bool>("visible");
        QTest::newRow("at the top")
            << false << 40.0 << 200.0 << 0.0 << 600.0 << 0.0 << 40.0 << 240.0 << true;
        // The header stays at 0 while the body moves up under it: 40 - 20 = 20. Painted is what
        // has not scrolled away, 240 - 20 = 220.
        QTest::newRow("half the header scrolled")
            << false << 40.0 << 200.0 << 20.0 << 600.0 << 0.0 << 20.0 << 220.0 << true;
        QTest::newRow("inside the body")
            << false << 40.0 << 200.0 << 120.0 << 600.0 << 0.0 << 0.0 << 120.0 << true;
        // Only 240 - 210 = 30 of the section is left, less than the header's 40, so the body's end
        // pushes the header out to 30 - 40 = -10.
        QTest::newRow("10 past the body's end")
            << false << 40.0 << 200.0 << 210.0 << 600.0 << -10.0 << 0.0 << 30.0 << true;
        QTest::newRow("scrolled completely past")
            << false << 40.0 << 200.0 << 240.0 << 600.0 << -40.0 << 0.0 << 0.0 << false;
        // The section would paint 240, but the room caps it at 100.
        QTest::newRow("little paint room left")
            << false << 40.0 << 200.0 << 0.0 << 100.0 << 0.0 << 40.0 << 100.0 << true;
        // Reversed, the header follows the body's end at 200, as this is less than the 600 - 40 =
        // 560 where it would stick.
        QTest::newRow("reversed, room for all")
            << true << 40.0 << 200.0 << 0.0 << 600.0 << 200.0 << 0.0 << 240.0 << true;
        // The body's end at 1000 lies outside the room, so the header sticks at 560.
        QTest::newRow("reversed, long body")
            << true << 40.0 << 1000.0 << 0.0 << 600.0 << 560.0 << 0.0 << 600.0 << true;
        // The body's end is at 1000 - 500 = 500, short of 560, so the header leaves the edge and
        // 500 + 40 = 540 is painted.
        QTest::newRow("reversed, scrolled into body")
            << true << 40.0 << 1000.0 << 500.0 << 600.0 << 500.0 << 0.0 << 540.0 << true;
        // 30 - 40 would put the header at -10; the position is held at 0.
        QTest::newRow("reversed, header taller than the room")
            << true << 40.0 << 1000.0 << 0.0 << 30.0 << 0.0 << 0.0 << 30.0 << true;
    }
    void positions()
    {
        QFETCH(bool, reverse);
        QFETCH(double, h);
        QFETCH(double, b);
        QFETCH(double, so);
        QFETCH(double, rpe);
        SliverConstraints c;
        c.scrollOffset = so;
        c.remainingPaintExtent = rpe;
        c.remainingCacheExtent = rpe;
        const auto g = SliverStickyHeaderGeometry::layout(h, b, c, reverse);
        QTEST(g.headerPosition, "header");
        QTEST(g.bodyPosition, "body");
        QTEST(g.paintExtent, "paint");
        QTEST(g.visible, "visible");
        // The scroll extent is the full section in each row, whatever the offset or the room.
        QCOMPARE(g.scrollExtent, h + b);
    }

    void bodyConstraints_data()
    {
        QTest::addColumn<double>("so");
        QTest::addColumn<double>("co");
        QTest::addColumn<double>("bodySo");
        QTest::addColumn<double>("bodyRpe");
        QTest::addColumn<double>("bodyRce");
        QTest::addColumn<double>("bodyCo");
        // header 40, paint room 600, cache 800
        QTest::newRow("at the top") << 0.0 << 0.0 << 0.0 << 560.0 << 760.0 << 0.0;
        // 20 of the header still shows, so the body has not scrolled and gets 600 - 20 = 580 to
        // paint. The cache loses the whole header, 800 - 40 = 760, and the cache origin, -20 + 40,
        // is capped at 0.
        QTest::newRow("half the header") << 20.0 << -20.0 << 0.0 << 580.0 << 760.0 << 0.0;
        // The body has scrolled by 100 - 40 = 60 and its cache origin is -100 + 40 = -60. The
        // paint room follows the same sum as above, 600 - (40 - 100) = 660.
        QTest::newRow("inside the body") << 100.0 << -100.0 << 60.0 << 660.0 << 760.0 << -60.0;
    }
    void bodyConstraints()
    {
        QFETCH(double, so);
        QFETCH(double, co);
        SliverConstraints c;
        c.scrollOffset = so;
        c.cacheOrigin = co;
        c.remainingPaintExtent = 600;
        c.remainingCacheExtent = 800;
        // Not zero, so that the expected 47 shows the header's 40 being added to what came before.
        c.precedingScrollExtent = 7;
        const SliverConstraints body =
            SliverStickyHeaderGeometry::layout(40, 500, c, false).bodyConstraints;
        QTEST(body.scrollOffset, "bodySo");
        QTEST(body.remainingPaintExtent, "bodyRpe");
        QTEST(body.remainingCacheExtent, "bodyRce");
        QTEST(body.cacheOrigin, "bodyCo");
        QCOMPARE(body.precedingScrollExtent, 47.0);
        // Reversed sections lay the body out first, with the constraints as they come.
        QCOMPARE(SliverStickyHeaderGeometry::layout(40, 500, c, true).bodyConstraints.scrollOffset,
                 so);
    }
};

QTEST_APPLESS_MAIN(TstSliverStickyHeader)
#include "tst_sliver_sticky_header.moc"
