// The arithmetic of swiped rows: reveal widths, thresholds, drags, releases,
// flings, full swipes, right-to-left, and where the strip puts its buttons.

#include "swipe_actions_layer.h"
#include "zel_swipe_model.h"

#include <QTest>

using namespace zel;
using Release = ZelSwipeModel::Release;

// Checks the arithmetic of swiped rows from tables of numbers, without building a widget. Each
// _data slot fills a table, and Qt Test runs the slot of the same name once per row. In release()
// the model goes through a whole gesture: width, start of the drag, its steps, then the end with a
// velocity; offset and feedback are compared before the end, the outcome after it. The button
// strip is checked apart, from a bare offset. In both, a positive offset uncovers the leading side
// and a negative one the trailing side, whatever the reading direction.
Q_DECLARE_METATYPE(ZelSwipeModel::Release)

class TstSwipeModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each action takes 76, plus 4 once for the side: 3 x 76 + 4 = 232. With no actions the 4
    // falls away too.
    void revealWidth_data()
    {
        QTest::addColumn<int>("actions");
        QTest::addColumn<double>("width");
        QTest::newRow("none") << 0 << 0.0;
        QTest::newRow("one") << 1 << 80.0;
        QTest::newRow("two") << 2 << 156.0;
        QTest::newRow("three") << 3 << 232.0;
    }
    void revealWidth()
    {
        QFETCH(int, actions);
        QFETCH(double, width);
        QCOMPARE(ZelSwipeModel::revealWidth(actions), width);
    }

    // The values follow the larger of 0.6 of the row and the reveal width + 64, cut at 0.9 of the
    // row. For 400 and three actions that is max(240, 232 + 64) = 296, under the cap of 360; for
    // 300 the same 296 is cut to 270.
    void fullThreshold_data()
    {
        QTest::addColumn<double>("rowWidth");
        QTest::addColumn<int>("actions");
        QTest::addColumn<double>("threshold");
        QTest::newRow("400, three: reveal + 64") << 400.0 << 3 << 296.0;
        QTest::newRow("300, three: capped at 0.9") << 300.0 << 3 << 270.0;
        QTest::newRow("1000, one: 0.6 of the row") << 1000.0 << 1 << 600.0;
        QTest::newRow("100, one: capped at 0.9") << 100.0 << 1 << 90.0;
        QTest::newRow("unbounded row") << 0.0 << 3 << 0.0;
    }
    void fullThreshold()
    {
        QFETCH(double, rowWidth);
        QFETCH(int, actions);
        QFETCH(double, threshold);
        QCOMPARE(ZelSwipeModel::fullThreshold(rowWidth, ZelSwipeModel::revealWidth(actions)),
                 threshold);
    }

    // A drag of several steps, then a release with a velocity.
    void release_data()
    {
        // Values are streamed in column order and must have the column's exact type, so a double
        // needs 0.0, not 0. clicks and impacts are totals over all steps of the drag.
        QTest::addColumn<double>("rowWidth");
        QTest::addColumn<int>("leading");
        QTest::addColumn<int>("trailing");
        QTest::addColumn<int>("dir");
        QTest::addColumn<QList<double>>("drags");
        QTest::addColumn<double>("velocity");
        QTest::addColumn<double>("offset"); // before the release
        QTest::addColumn<Release>("kind");
        QTest::addColumn<double>("target");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("impacts");

        QTest::newRow("100 of 232, no velocity: closes")
            << 400.0 << 0 << 3 << 1 << QList<double>{-100} << 0.0 << -100.0 << Release::close << 0.0
            << 0 << 0;
        // Opening takes more than half the reveal width, and 232 / 2 = 116 is not more.
        QTest::newRow("116 is exactly half: closes")
            << 400.0 << 0 << 3 << 1 << QList<double>{-116} << 0.0 << -116.0 << Release::close << 0.0
            << 0 << 0;
        QTest::newRow("120 of 232: opens to the reveal width")
            << 400.0 << 0 << 3 << 1 << QList<double>{-60, -60} << 0.0 << -120.0 << Release::open
            << -232.0 << 0 << 0;
        QTest::newRow("fling 800 towards opening from 50: opens")
            << 400.0 << 0 << 3 << 1 << QList<double>{-50} << -800.0 << -50.0 << Release::open
            << -232.0 << 0 << 0;
        // At exactly 700 a fling does not open, yet in the next row the same speed closes. From
        // 280 the position alone would open the row, so that close is the velocity's doing; its
        // one click comes from passing 232.
        QTest::newRow("fling 700 towards opening is not a fling")
            << 400.0 << 0 << 3 << 1 << QList<double>{-50} << -700.0 << -50.0 << Release::close
            << 0.0 << 0 << 0;
        QTest::newRow("fling 700 towards closing from 280: closes")
            << 400.0 << 0 << 3 << 1 << QList<double>{-280} << 700.0 << -280.0 << Release::close
            << 0.0 << 1 << 0;
        QTest::newRow("699 towards closing from 200: opens")
            << 400.0 << 0 << 3 << 1 << QList<double>{-200} << 699.0 << -200.0 << Release::open
            << -232.0 << 0 << 0;
        // The second step passes both 232 and the threshold of 296, so it brings a click and an
        // impact at once.
        QTest::newRow("full swipe at 300 of 400: first trailing action")
            << 400.0 << 0 << 3 << 1 << QList<double>{-150, -150} << 0.0 << -300.0
            << Release::fullSwipe << 0.0 << 1 << 1;
        QTest::newRow("full swipe ignores a fling towards closing")
            << 400.0 << 0 << 3 << 1 << QList<double>{-300} << 2000.0 << -300.0 << Release::fullSwipe
            << 0.0 << 1 << 1;
        QTest::newRow("leading full swipe at 250 of 400 (threshold 240)")
            << 400.0 << 1 << 3 << 1 << QList<double>{250} << 0.0 << 250.0 << Release::fullSwipe
            << 0.0 << 1 << 1;
        QTest::newRow("leading opens to 80") << 400.0 << 1 << 3 << 1 << QList<double>{50} << 0.0
                                             << 50.0 << Release::open << 80.0 << 0 << 0;
        // dir -1 flips deltas and velocity alike: -50 becomes an offset of 50, over half of the
        // leading 80.
        QTest::newRow("right to left: a drag to the left uncovers the leading side")
            << 400.0 << 1 << 3 << -1 << QList<double>{-50} << 0.0 << 50.0 << Release::open << 80.0
            << 0 << 0;
        QTest::newRow("right to left: a fling to the right opens the trailing side")
            << 400.0 << 1 << 3 << -1 << QList<double>{30} << 800.0 << -30.0 << Release::open
            << -232.0 << 0 << 0;
        QTest::newRow("right to left: a fling to the left closes the trailing side")
            << 400.0 << 1 << 3 << -1 << QList<double>{150} << -700.0 << -150.0 << Release::close
            << 0.0 << 0 << 0;
        QTest::newRow("only trailing actions: the leading side stays shut")
            << 400.0 << 0 << 3 << 1 << QList<double>{100} << 0.0 << 0.0 << Release::rest << 0.0 << 0
            << 0;
        QTest::newRow("no actions: nothing moves")
            << 400.0 << 0 << 0 << 1 << QList<double>{-100, 100} << 0.0 << 0.0 << Release::rest
            << 0.0 << 0 << 0;
        // -500 stops at -300, still past the threshold of 270, so a narrow row can be swiped in
        // full.
        QTest::newRow("clamped to the row's width")
            << 300.0 << 0 << 3 << 1 << QList<double>{-500} << 0.0 << -300.0 << Release::fullSwipe
            << 0.0 << 1 << 1;
        // Going back to -200 disarms the row, which is the second impact. Falling below 232 on the
        // way back gives no click; only the way out does.
        QTest::newRow("back and forth over the threshold: two impacts, one click")
            << 400.0 << 0 << 3 << 1 << QList<double>{-300, 100} << 0.0 << -200.0 << Release::open
            << -232.0 << 1 << 2;
        // The offsets run -240, -140, -240: two crossings outwards, hence two clicks, and 296 is
        // not reached.
        QTest::newRow("out and back to the reveal width: one click per crossing")
            << 400.0 << 0 << 3 << 1 << QList<double>{-240, 100, -100} << 0.0 << -240.0
            << Release::open << -232.0 << 2 << 0;
        QTest::newRow("back to 0: rest") << 400.0 << 0 << 3 << 1 << QList<double>{-100, 100} << 0.0
                                         << 0.0 << Release::rest << 0.0 << 0 << 0;
    }
    void release()
    {
        QFETCH(double, rowWidth);
        QFETCH(int, leading);
        QFETCH(int, trailing);
        QFETCH(int, dir);
        QFETCH(QList<double>, drags);
        QFETCH(double, velocity);
        QFETCH(double, offset);
        QFETCH(Release, kind);
        QFETCH(double, target);
        QFETCH(int, clicks);
        QFETCH(int, impacts);

        ZelSwipeModel model(leading, trailing);
        model.setWidth(rowWidth);
        model.dragStart();
        int clicked = 0;
        int impacted = 0;
        for (double d : drags) {
            const auto feedback = model.dragUpdate(d, dir);
            clicked += feedback.selectionClick ? 1 : 0;
            impacted += feedback.mediumImpact ? 1 : 0;
            QCOMPARE(feedback.armedChanged, feedback.mediumImpact);
        }
        // QCOMPARE gives doubles a relative tolerance, which is nil at 0, so rows that expect 0.0
        // need an exact zero.
        QCOMPARE(model.offset(), offset);
        QCOMPARE(clicked, clicks);
        QCOMPARE(impacted, impacts);
        const auto outcome = model.dragEnd(velocity, dir);
        QCOMPARE(outcome.kind, kind);
        QCOMPARE(outcome.target, target);
        // The side to act on must match the offset from before the release, and both flags must
        // already be down when dragEnd() returns.
        if (kind == Release::fullSwipe) {
            QCOMPARE(outcome.leadingSide, offset > 0);
            QVERIFY(!model.revealed());
            QVERIFY(!model.armed());
        }
    }

    // A row caught in flight takes its flags from where it is.
    void dragStartFlags_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<bool>("revealed");
        QTest::addColumn<bool>("armed");
        QTest::newRow("rest") << 0.0 << false << false;
        QTest::newRow("settling below the reveal width") << -100.0 << false << false;
        QTest::newRow("open") << -232.0 << true << false;
        QTest::newRow("past the threshold") << -300.0 << true << true;
    }
    void dragStartFlags()
    {
        QFETCH(double, offset);
        QFETCH(bool, revealed);
        QFETCH(bool, armed);
        // Three trailing actions on 400 put the limits at 232 and 296; -232 itself already counts
        // as revealed.
        ZelSwipeModel model(1, 3);
        model.setWidth(400);
        model.setOffset(offset);
        model.dragStart();
        QCOMPARE(model.revealed(), revealed);
        QCOMPARE(model.armed(), armed);
    }

    // Where the strip puts its buttons: (index into the side's actions, x, width) each.
    void layer_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<int>("actions");
        QTest::addColumn<bool>("armed");
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<QList<QList<double>>>("buttons");
        // 4 of the uncovered 232 stay free next to the row and 4 between neighbours. The strip is
        // 384 wide, so the first button starts at 384 - 228 = 156.
        const double b3 = 220.0 / 3; // (228 - 2 x 4) / 3
        QTest::newRow("three trailing, fully revealed")
            << -232.0 << 3 << false << false
            << QList<QList<double>>{{2, 156, b3}, {1, 160 + b3, b3}, {0, 164 + 2 * b3, b3}};
        QTest::newRow("three trailing at 40: narrow buttons")
            << -40.0 << 3 << false << false
            << QList<QList<double>>{{2, 348, 28.0 / 3},
                                    {1, 352 + 28.0 / 3, 28.0 / 3},
                                    {0, 356 + 56.0 / 3, 28.0 / 3}};
        QTest::newRow("at 4: nothing") << -4.0 << 3 << false << false << QList<QList<double>>{};
        // 12 - 4 - 2 x 4 = 0: the list stays empty rather than holding empty rectangles.
        QTest::newRow("buttons of no width: nothing")
            << -12.0 << 3 << false << false << QList<QList<double>>{};
        QTest::newRow("armed: the first action across the revealed width")
            << -300.0 << 3 << true << false << QList<QList<double>>{{0, 88, 296}};
        QTest::newRow("one leading")
            << 80.0 << 1 << false << false << QList<QList<double>>{{0, 0, 76}};
        QTest::newRow("no actions") << -232.0 << 0 << false << false << QList<QList<double>>{};
        // Mirroring turns x into 384 - x - width. The list keeps its order 2, 1, 0, and action 0
        // now ends up at the left edge: 384 - 164 - 220 = 0.
        QTest::newRow("right to left: trailing at the left, first action outermost")
            << -232.0 << 3 << false << true
            << QList<QList<double>>{{2, 384 - 156 - b3, b3},
                                    {1, 384 - 160 - 2 * b3, b3},
                                    {0, 384 - 164 - 3 * b3, b3}};
        QTest::newRow("right to left: leading at the right")
            << 80.0 << 1 << false << true << QList<QList<double>>{{0, 308, 76}};
    }
    void layer()
    {
        QFETCH(double, offset);
        QFETCH(int, actions);
        QFETCH(bool, armed);
        QFETCH(bool, rtl);
        QFETCH(QList<QList<double>>, buttons);
        const auto placements =
            SwipeActionsLayer::layout(offset, actions, offset > 0, armed, QSizeF(384, 60),
                                      rtl ? Qt::RightToLeft : Qt::LeftToRight);
        // A failed QCOMPARE leaves the slot, so the loop indexes placements only when the counts
        // agree.
        QCOMPARE(placements.size(), buttons.size());
        for (int i = 0; i < buttons.size(); ++i) {
            QCOMPARE(placements[i].index, int(buttons[i][0]));
            // Thirds are inexact in binary, and an absolute limit also works where the expected x
            // is 0.
            QVERIFY2(qAbs(placements[i].rect.x() - buttons[i][1]) < 1e-9,
                     qPrintable(QString::number(placements[i].rect.x())));
            QVERIFY(qAbs(placements[i].rect.width() - buttons[i][2]) < 1e-9);
            QCOMPARE(placements[i].rect.height(), 60.0);
        }
    }
};

// A QCoreApplication without a GUI is enough, as the model and layout() are called on plain
// numbers.
QTEST_GUILESS_MAIN(TstSwipeModel)
#include "tst_swipe_model.moc"
