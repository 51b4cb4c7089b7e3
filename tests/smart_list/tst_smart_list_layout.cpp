// The list's positions along the scroll axis: measurements follow their item
// when items are added, removed or moved before it, and a relayout after
// measurements alone places every row as a full one would.

#include "smart_list_layout.h"

#include <QTest>

#include <numeric>

using namespace zel;

namespace {
// The list a layout reads from. The source's functions hold this object's address, so it must
// outlive the layout and stay in place. Edits to ids or days become visible to the layout when it
// next reads them.
struct Items
{
    QStringList ids;
    QList<qint64> days;

    SmartListLayout::Source source()
    {
        return {[this] { return int(ids.size()); }, [this](int i) { return ids[i]; },
                [this](int i) { return days.isEmpty() ? 0 : days[i]; }};
    }
};

QList<double> heights(const SmartListLayout &layout)
{
    QList<double> out;
    for (int i = 0; i < layout.count(); ++i)
        out << layout.rowHeight(i);
    return out;
}

// Each row starts where the one before ends (one day: no headers).
void checkContiguous(const SmartListLayout &layout)
{
    // A failing QCOMPARE returns from this helper only. The test function that called it is marked
    // as failed but runs on.
    for (int i = 1; i < layout.count(); ++i)
        QCOMPARE(layout.rowTop(i), layout.rowTop(i - 1) + layout.rowHeight(i - 1));
    const QList<double> h = heights(layout);
    // The sum equals the footer's start only without padding and header height, which the calling
    // test leaves unset.
    QCOMPARE(layout.footerStart(), std::accumulate(h.begin(), h.end(), 0.0));
}
} // namespace

class TstSmartListLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Four rows a, b, c, d measured 10, 20, 30 and 40 high (the estimate for
    // any other row is then 25), then the items change and the layout runs
    // again from the first changed one.
    void measurementsFollowTheirItems_data()
    {
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("from");
        QTest::addColumn<QList<double>>("expected");
        // The guess is (10 + 20 + 30 + 40) / 4 = 25. No measured row has that height, so 25 in the
        // expected list also marks a row that is not measured.
        QTest::newRow("one added at the start") << QStringList{"n", "a", "b", "c", "d"} << 0
                                                << QList<double>{25, 10, 20, 30, 40};
        QTest::newRow("two added at the start") << QStringList{"m", "n", "a", "b", "c", "d"} << 0
                                                << QList<double>{25, 25, 10, 20, 30, 40};
        QTest::newRow("one removed in the middle")
            << QStringList{"a", "c", "d"} << 1 << QList<double>{10, 30, 40};
        // The guess for x stays 25 although b is gone. The mean of the three rows left would be
        // about 26.7, so b's measurement still counts in it.
        QTest::newRow("one replaced: the new item is not measured")
            << QStringList{"a", "x", "c", "d"} << 1 << QList<double>{10, 25, 30, 40};
        // Row d moves from index 3 to 1 and keeps its 40. Matching heights by index, or by a fixed
        // shift, would give it another row's height.
        QTest::newRow("moved: found by its id") << QStringList{"a", "d", "b", "c"} << 1
                                                << QList<double>{10, 40, 20, 30};
        QTest::newRow("added and one of the rest gone")
            << QStringList{"n", "a", "c", "d"} << 0 << QList<double>{25, 10, 30, 40};
        // The layout starts at 4, the old count: all held rows stay as they are and only e is
        // read.
        QTest::newRow("appended at the end")
            << QStringList{"a", "b", "c", "d", "e"} << 4 << QList<double>{10, 20, 30, 40, 25};
    }
    void measurementsFollowTheirItems()
    {
        QFETCH(QStringList, after);
        QFETCH(int, from);
        QFETCH(QList<double>, expected);
        Items items{{"a", "b", "c", "d"}, {}};
        SmartListLayout layout;
        layout.setSource(items.source());
        layout.setWidth(300);
        layout.relayoutFrom(0);
        const QList<double> measured{10, 20, 30, 40};
        for (int i = 0; i < 4; ++i)
            layout.setMeasuredHeight(i, measured[i]);
        // The measured heights are stored first and the rows are placed by this one pass, which
        // reads no changed items.
        layout.reflowFrom(0);
        QCOMPARE(heights(layout), measured);

        items.ids = after;
        // Rows before the given index are taken as unchanged, so it must not lie beyond the first
        // row that differs.
        layout.relayoutFrom(from);
        QCOMPARE(heights(layout), expected);
        for (int i = 0; i < layout.count(); ++i) {
            QCOMPARE(layout.idAt(i), after[i]);
            QCOMPARE(layout.isMeasured(i), expected[i] != 25);
        }
        checkContiguous(layout);
    }

    // Items inserted one after the other at known indexes, the rest kept:
    // read are only the new items, and every row lands where a relayout from
    // the first new one puts it, day groups included.
    void insertionsMatchARelayout_data()
    {
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<QList<int>>("indexes");
        QTest::addColumn<QList<qint64>>("newDays");
        QTest::newRow("newest at the start, same day") << true << QList<int>{0} << QList<qint64>{0};
        // Day -1 differs from the first group's day 0, so the new row has to open a group of its
        // own, with a header, and push the others along.
        QTest::newRow("newest at the start, a new day") << true << QList<int>{0} << QList<qint64>{-1};
        // Each index refers to the list as it is after the insertions before it. The first new row
        // goes in at 3 and is moved to 4 by the second one at 1.
        QTest::newRow("two, the second before the first")
            << false << QList<int>{3, 1} << QList<qint64>{0, 0};
        QTest::newRow("in the middle of a day") << false << QList<int>{6} << QList<qint64>{1};
        // Index 12 equals the count of rows, the highest index an insertion can have.
        QTest::newRow("at the end") << true << QList<int>{12} << QList<qint64>{2};
    }
    void insertionsMatchARelayout()
    {
        QFETCH(bool, reverse);
        QFETCH(QList<int>, indexes);
        QFETCH(QList<qint64>, newDays);
        Items items;
        for (int i = 0; i < 12; ++i) {
            items.ids << QStringLiteral("r%1").arg(i);
            items.days << i / 4;
        }
        SmartListLayout shortWay;
        SmartListLayout fullWay;
        for (SmartListLayout *layout : {&shortWay, &fullWay}) {
            layout->setSource(items.source());
            layout->setReverse(reverse);
            layout->setHeaderExtent(30);
            layout->setWidth(300);
            layout->relayoutFrom(0);
            // Rows 0, 3, 6 and 9 are measured at 40, 43, 46 and 49 and the others keep a guess, so
            // the insertions have to carry both kinds along.
            for (int i = 0; i < 12; i += 3)
                layout->setMeasuredHeight(i, 40 + i);
            layout->reflowFrom(0);
        }
        int first = items.ids.size();
        std::vector<int> at;
        for (int j = 0; j < indexes.size(); ++j) {
            items.ids.insert(indexes[j], QStringLiteral("new%1").arg(j));
            items.days.insert(indexes[j], newDays[j]);
            at.push_back(indexes[j]);
        }
        // The full relayout needs the lowest final index of a new row. It is found after all
        // insertions because later ones move earlier ones: for 3 and 1 it is 1.
        for (int i = 0; i < items.ids.size(); ++i)
            if (items.ids[i].startsWith(QLatin1String("new")))
                first = std::min(first, i);
        int reads = 0;
        SmartListLayout::Source counted = items.source();
        counted.idAt = [&items, &reads](int i) {
            ++reads;
            return items.ids[i];
        };
        // Setting the source again must keep the rows laid out so far. The counted reads below
        // would otherwise exceed the number of new rows.
        shortWay.setSource(counted);
        shortWay.insertedAt(at);
        fullWay.relayoutFrom(first);
        // One id read for each new row is what makes this way short: the cost follows the
        // insertions, not the length of the list.
        QCOMPARE(reads, int(indexes.size()));
        QCOMPARE(shortWay.count(), fullWay.count());
        QCOMPARE(shortWay.groups().size(), fullWay.groups().size());
        // A group's first index and its start are compared separately, since an insertion can
        // shift the one correctly and miss the other.
        for (size_t g = 0; g < fullWay.groups().size(); ++g) {
            QCOMPARE(shortWay.groups()[g].first, fullWay.groups()[g].first);
            QCOMPARE(shortWay.groups()[g].start, fullWay.groups()[g].start);
        }
        for (int i = 0; i < fullWay.count(); ++i) {
            QCOMPARE(shortWay.idAt(i), items.ids[i]);
            QCOMPARE(shortWay.rowTop(i), fullWay.rowTop(i));
            QCOMPARE(shortWay.isMeasured(i), fullWay.isMeasured(i));
        }
        QCOMPARE(shortWay.footerStart(), fullWay.footerStart());
    }

    // A measured height changes a row; the rows after it move. Both
    // directions, with day groups and their headers: the short way gives
    // the positions the full relayout gives.
    void reflowMatchesAFullRelayout_data()
    {
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<int>("changed");
        QTest::newRow("top to bottom, first row") << false << 0;
        QTest::newRow("top to bottom, middle of a day") << false << 5;
        // Row 4 is the first of the second day, directly next to that day's header.
        QTest::newRow("top to bottom, first of a day") << false << 4;
        QTest::newRow("newest at the bottom, middle") << true << 6;
        // Row 11 is the last one, so no row after it has to move, but its group and the whole
        // extent still grow.
        QTest::newRow("newest at the bottom, last row") << true << 11;
    }
    void reflowMatchesAFullRelayout()
    {
        QFETCH(bool, reverse);
        QFETCH(int, changed);
        Items items;
        for (int i = 0; i < 12; ++i) {
            items.ids << QStringLiteral("r%1").arg(i);
            items.days << i / 4; // three days of four rows
        }
        SmartListLayout shortWay;
        SmartListLayout fullWay;
        for (SmartListLayout *layout : {&shortWay, &fullWay}) {
            layout->setSource(items.source());
            layout->setReverse(reverse);
            layout->setPadding(8, 4);
            layout->setHeaderExtent(30);
            layout->setWidth(300);
            layout->relayoutFrom(0);
            // Every other row measured: the rest keep their guesses.
            for (int i = 0; i < 12; i += 2)
                layout->setMeasuredHeight(i, 40 + i);
            // Both layouts start from the same placed rows. The height set next is stored but not
            // yet placed, so the two calls below do the work being compared.
            layout->relayoutFrom(0);
            // Rows 0, 4 and 6 had a measurement before, 5 and 11 only a guess, so the cases cover
            // replacing either one.
            layout->setMeasuredHeight(changed, 100);
        }
        shortWay.reflowFrom(changed);
        fullWay.relayoutFrom(changed);
        QCOMPARE(shortWay.groups().size(), fullWay.groups().size());
        for (size_t g = 0; g < fullWay.groups().size(); ++g) {
            QCOMPARE(shortWay.groups()[g].start, fullWay.groups()[g].start);
            QCOMPARE(shortWay.groups()[g].bodyExtent, fullWay.groups()[g].bodyExtent);
        }
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(shortWay.rowTop(i), fullWay.rowTop(i));
            QCOMPARE(shortWay.rowHeight(i), fullWay.rowHeight(i));
        }
        // Comparing the two layouts would also succeed if both ignored the new height; this makes
        // sure it was used.
        QCOMPARE(shortWay.rowHeight(changed), 100.0);
        QCOMPARE(shortWay.footerStart(), fullWay.footerStart());
        QCOMPARE(shortWay.contentExtent(), fullWay.contentExtent());
    }
};

// The layout is plain arithmetic on heights and ids, so a core application without a GUI is
// enough.
QTEST_GUILESS_MAIN(TstSmartListLayout)
#include "tst_smart_list_layout.moc"
