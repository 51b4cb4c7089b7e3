// The call grid's arrangement: column choice, tile size, centring and the
// scrolling fallback, to two decimals.
#include "screens/meeting/video/call_grid_layout.h"

#include <QTest>

#include <cmath>

using namespace zel;

// Checks the call grid's geometry against expected rectangles worked out by hand. A data table
// feeds tile counts, insets and stage sizes to CallGridLayout::compute(), and the result is
// rounded to two decimals before it is compared with rows built by row(). Two further tests call
// place() and scrollingLayout() directly with their own numbers. The tests share no mutable state,
// so none depends on another having run.
Q_DECLARE_METATYPE(QList<QRectF>)

namespace {

// Left, top, right, bottom. On a 1280 x 720 stage this leaves a usable box of 1256 x 586.
const QMarginsF kStage(12, 4, 12, 130);

double r2(double v)
{
    return std::round(v * 100) / 100;
}

QRectF rounded(const QRectF &r)
{
    // Position and size are rounded separately, so a rounded right edge may differ slightly from
    // left plus width.
    return QRectF(r2(r.left()), r2(r.top()), r2(r.width()), r2(r.height()));
}

// A row of `count` tiles of w x h starting at x with the grid's gap.
QList<QRectF> row(double x, double y, int count, double w, double h)
{
    QList<QRectF> out;
    // Only x is rounded here; callers pass y, w and h already at two decimals.
    for (int i = 0; i < count; ++i)
        out << QRectF(r2(x + i * (w + CallGridLayout::kGap)), y, w, h);
    return out;
}

} // namespace

class TestCallGridLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compute_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QMarginsF>("insets");
        QTest::addColumn<QSizeF>("available");
        QTest::addColumn<QList<QRectF>>("rects");
        QTest::addColumn<double>("contentHeight");
        QTest::addColumn<bool>("scrolling");

        const QSizeF hd(1280, 720);
        QTest::newRow("zero tiles") << 0 << kStage << hd << QList<QRectF>{} << 0.0 << false;
        QTest::newRow("negative count") << -3 << kStage << hd << QList<QRectF>{} << 0.0 << false;
        // The side insets add up to 1400, more than the 1280 available, so the usable width is
        // negative.
        QTest::newRow("no usable width")
            << 4 << QMarginsF(700, 4, 700, 130) << hd << QList<QRectF>{} << 0.0 << false;
        // The insets use up exactly 720, so a usable height of zero already gives the empty
        // layout.
        QTest::newRow("no usable height")
            << 4 << QMarginsF(12, 400, 12, 320) << hd << QList<QRectF>{} << 0.0 << false;
        // Height limits the tile: 586 * 16 / 9 = 1041.78 wide, and (1256 - 1041.78) / 2 + 12 =
        // 119.11 from the left.
        QTest::newRow("one tile at the 16:9 limit")
            << 1 << kStage << hd << QList<QRectF>{QRectF(119.11, 4, 1041.78, 586)} << 720.0
            << false;
        // Width limits the tiles: (1256 - 20) / 3 = 412. They stop at square, centred at 4 + (586
        // - 412) / 2 = 91.
        QTest::newRow("three squares in a row")
            << 3 << kStage << hd << row(12, 91, 3, 412, 412) << 720.0 << false;
        // Two rows share the height: (586 - 10) / 2 = 288. The second row is 834 wide, so it
        // starts at 12 + (1256 - 834) / 2 = 223.
        QTest::newRow("five tiles, the second row centred")
            << 5 << kStage << hd << (row(12, 4, 3, 412, 288) + row(223, 302, 2, 412, 288)) << 720.0
            << false;
        // Centred vertically: (946 - 752.4) / 2 = 96.8 below the top inset.
        const QList<QRectF> ten = row(12, 100.8, 5, 371.2, 371.2) + row(12, 482, 5, 371.2, 371.2);
        QTest::newRow("ten tiles: five by two beats four by three")
            << 10 << kStage << QSizeF(1920, 1080) << ten << 1080.0 << false;
        QList<QRectF> thirty;
        // Tiles are (1256 - 50) / 6 = 201 wide and 150.75 high at 4:3, so rows step by 160.75.
        // Five rows, four gaps and the insets make 927.75.
        for (int i = 0; i < 5; ++i)
            thirty += row(12, r2(4 + i * 160.75), 6, 201, 150.75);
        QTest::newRow("thirty tiles scroll in six columns")
            << 30 << kStage << hd << thirty << 927.75 << true;
        // One column of 276 x 207 needs 3 * 207 + 20 = 641, more than the usable 266. With the
        // insets the content is 775 high.
        QTest::newRow("three tiles in a narrow stage scroll in one column")
            << 3 << kStage << QSizeF(300, 400)
            << QList<QRectF>{QRectF(12, 4, 276, 207), QRectF(12, 221, 276, 207),
                             QRectF(12, 438, 276, 207)}
            << 775.0 << true;
    }

    void compute()
    {
        QFETCH(int, count);
        QFETCH(QMarginsF, insets);
        QFETCH(QSizeF, available);
        QFETCH(QList<QRectF>, rects);
        QFETCH(double, contentHeight);
        QFETCH(bool, scrolling);

        const CallGridLayout layout = CallGridLayout::compute(count, insets, available);
        QList<QRectF> got;
        for (const QRectF &r : layout.rects)
            got << rounded(r);
        QCOMPARE(got, rects);
        QCOMPARE(r2(layout.contentHeight), contentHeight);
        QCOMPARE(layout.scrolling, scrolling);
        // An empty result must equal empty() as a whole, beyond the fields compared above.
        if (rects.isEmpty())
            QCOMPARE(layout, CallGridLayout::empty());
    }

    // Two tiles in a usable 730 x 550 box: one column gives 480 x 270 tiles
    // (16:9), two columns 360 x 360 squares: the same area, so one column stays.
    void equalAreaKeepsFewerColumns_data()
    {
        QTest::addColumn<QSizeF>("available");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QSizeF>("tile");
        QTest::newRow("same area") << QSizeF(730, 550) << 1 << QSizeF(480, 270);
        // Shorter: two columns of 445 x 410 beat one column of 355.56 x 200.
        QTest::newRow("two columns larger") << QSizeF(900, 410) << 2 << QSizeF(445, 410);
    }

    void equalAreaKeepsFewerColumns()
    {
        QFETCH(QSizeF, available);
        QFETCH(int, columns);
        QFETCH(QSizeF, tile);
        const CallGridLayout layout = CallGridLayout::compute(2, QMarginsF(), available);
        QCOMPARE(layout.rects.size(), 2);
        QVERIFY(!layout.scrolling);
        // With two tiles, equal tops mean one row of two columns; different tops mean one column.
        const bool sameRow = qFuzzyCompare(layout.rects[0].top(), layout.rects[1].top());
        QCOMPARE(sameRow ? 2 : 1, columns);
        QCOMPARE(QSizeF(r2(layout.rects[0].width()), r2(layout.rects[0].height())), tile);
    }

    // The building blocks on their own.
    void placeCentresEveryRow()
    {
        // Three columns of 100 with two gaps fill the usable 320 exactly, so the full first row
        // starts at the inset.
        const CallGridLayout layout = CallGridLayout::place(3, 4, QMarginsF(10, 10, 10, 10), 2,
                                                            false, QSizeF(340, 230), 100, 100);
        QCOMPARE(layout.rects.size(), 4);
        QCOMPARE(layout.rects[0], QRectF(10, 10, 100, 100));
        // The partial second row of one tile is centred: (320 - 100) / 2 + 10.
        QCOMPARE(layout.rects[3], QRectF(120, 120, 100, 100));
        // Without scrolling the content height is the available height, here 230.
        QCOMPARE(layout.contentHeight, 230.0);
    }

    void scrollingUsesFourThreeTiles()
    {
        // Two rows of 155 and one gap make 320, well over the 100 available.
        const CallGridLayout layout =
            CallGridLayout::scrollingLayout(5, QSizeF(640, 100), QMarginsF(), 640);
        QVERIFY(layout.scrolling);
        // (640 + 10) / 210 = 3 columns of (640 - 20) / 3.
        QCOMPARE(r2(layout.rects[0].width()), 206.67);
        QCOMPARE(r2(layout.rects[0].height()), 155.0);
        QCOMPARE(r2(layout.contentHeight), 320.0);
    }
};

QTEST_APPLESS_MAIN(TestCallGridLayout)
#include "tst_call_grid_layout.moc"
