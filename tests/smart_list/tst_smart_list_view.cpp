// The smart list view, offscreen: rows only for what is visible, sticky day
// labels, keeping the view still when items arrive, the scroll-back button,
// lazy loading and the loading, empty and error states.

#include "../widgets/view_fixture.h"
#include "core/analytics/zel_event.h"
#include "core/guard/connection_watch.h"
#include "fake_pages.h"
#include "kit_empty_state.h"
#include "kit_skeleton_rows.h"
#include "pinned_date.h"
#include "scroll_back_button.h"
#include "smart_list.h"
#include "smart_list_element.h"
#include "smart_list_item_view.h"
#include "smart_list_spinner.h"
#include "smart_list_tracker.h"
#include "text_row.h"
#include "utils/clock.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

using namespace zel;
using namespace zeltest;

namespace {
const QDateTime kNewest = QDateTime(QDate(2026, 1, 10), QTime(20, 0));
constexpr int kRowHeight = 16 + 20 + 18; // a one-line TextRow

// A row that looks at its neighbours the way a message does: taller at the
// start of a group (no older item), and built knowing which neighbours count.
class GroupedRow : public TextRow, public SmartListItemView
{
public:
    GroupedRow(const Rec &r, const Rec *older, bool usesNewer)
        : TextRow(r.id, older ? r.lines : r.lines + 2)
        , m_usesNewer(usesNewer)
    {}
    bool usesNewerNeighbour() const override { return m_usesNewer; }

private:
    bool m_usesNewer;
};

using RowBuilder = std::function<QWidget *(const Rec &, const Rec *, const Rec *)>;

struct ListFixture
{
    FakePages pages;
    ManualClock clock;
    SmartListController<Rec> controller;
    ThemedWindow window{ZelBrightness::light, QSize(480, 640)};
    SmartList *list = nullptr;
    QList<ZelEvent> events;

    explicit ListFixture(QList<Rec> records, SmartList::Options options = {},
                         RowBuilder builder = {})
        : controller(
              builder ? std::move(builder) : RowBuilder([](const Rec &r, const Rec *, const Rec *) {
                  return new TextRow(r.id, r.lines);
              }),
              pages.loader(), [](const Rec &r) { return r.at; }, SmartListType::events)
    {
        clock.setWallTime(kNewest);
        controller.setClock(&clock);
        pages.records = std::move(records);
        setSmartListTracker([this](const ZelEvent &e) { events.append(e); });
        options.clock = &clock;
        window.layout->setContentsMargins(0, 0, 0, 0);
        list = window.add(new SmartList(&controller, options));
        window.show();
        QApplication::processEvents();
    }
    ~ListFixture() { setSmartListTracker({}); }

    SmartScrollController *scroll() { return controller.scrollController(); }
    void loadAll()
    {
        while (controller.state() != SmartListState::finish)
            QCoro::waitFor(controller.loadMore());
        QApplication::processEvents();
    }
    QStringList eventNames(const QString &parameterValue) const
    {
        QStringList out;
        for (const ZelEvent &e : events)
            for (const auto &[key, value] : e.parameters)
                if (std::holds_alternative<QString>(value) &&
                    std::get<QString>(value) == parameterValue)
                    out << e.name;
        return out;
    }
};

bool near(QColor a, QColor b, int tolerance = 40)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// How many pixels of the area are near the colour.
int pixelsNear(const QImage &image, const QRect &area, QColor colour, int tolerance = 40)
{
    int n = 0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            n += near(image.pixelColor(x, y), colour, tolerance);
    return n;
}

// A colour painted over an opaque one.
QColor over(ZelColor top, ZelColor below)
{
    const double a = top.alpha() / 255.0;
    auto mix = [a](int t, int b) { return int(std::lround(t * a + b * (1 - a))); };
    return QColor(mix(top.red(), below.red()), mix(top.green(), below.green()),
                  mix(top.blue(), below.blue()));
}

QList<Rec> oneLine(QList<Rec> records)
{
    for (Rec &r : records)
        r.lines = 1;
    return records;
}

// 330 one-line rows with 4000 px of them kept built beyond the view.
std::unique_ptr<ListFixture> longListWithWideCache()
{
    SmartList::Options options;
    options.cacheExtent = 4000;
    auto f = std::make_unique<ListFixture>(oneLine(makeRecs(30, kNewest, 1)), options);
    f->controller.addItems(oneLine(makeRecs(300, kNewest.addSecs(-3600), 1, 30)));
    QApplication::processEvents();
    return f;
}
} // namespace

class TstSmartListView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void buildsOnlyTheVisibleRows()
    {
        ListFixture f(makeRecs(30, kNewest, 1));
        QList<Rec> many = makeRecs(10000, kNewest.addSecs(-3600), 1, 30);
        f.controller.addItems(many);
        QApplication::processEvents();
        const int live = f.list->liveRowCount();
        // 640 px of viewport and 600 px of cache on each side, rows of 54 to 90 px.
        QVERIFY2(live > 10 && live < 60, qPrintable(QString::number(live)));
        QVERIFY(f.list->rowFor(QStringLiteral("r0")));
        f.scroll()->jumpTo(300000);
        QApplication::processEvents();
        QVERIFY(!f.list->rowFor(QStringLiteral("r0"))); // far out of view: gone
        QVERIFY(f.list->liveRowCount() < 60);
        QVERIFY(f.list->listLayout().contentExtent() > 500000);
    }

    void rowHeightsFollowTheWidth()
    {
        ListFixture f(oneLine(makeRecs(30, kNewest, 1)));
        f.loadAll();
        QCOMPARE(f.list->rowFor("r0")->height(), kRowHeight);
        f.window.root->resize(250, 640);
        QApplication::processEvents();
        QCOMPARE(f.list->rowFor("r0")->height(), kRowHeight + 18);
    }

    void widthChangeKeepsTheRowsAndTheRowInView_data()
    {
        QTest::addColumn<bool>("chat");
        QTest::newRow("list") << false;
        QTest::newRow("chat") << true;
    }
    void widthChangeKeepsTheRowsAndTheRowInView()
    {
        QFETCH(bool, chat);
        SmartList::Options options;
        options.chat = chat;
        ListFixture f(makeRecs(30, kNewest, 1), options);
        f.controller.addItems(makeRecs(300, kNewest.addSecs(-3600), 1, 30));
        QApplication::processEvents();
        f.scroll()->jumpTo(2000);
        QApplication::processEvents();
        const SmartListLayout &layout = f.list->listLayout();
        // A row fully in view, the views built now and their heights.
        const auto [a, b] = layout.rowsIn(2000, 2000 + f.list->viewport()->height());
        const QString shown = layout.idAt(a + 1);
        const QRect before = f.list->rowFor(shown)->geometry();
        const int edge = chat ? before.bottom() : before.top();
        QHash<QString, SmartListElement *> views;
        for (int i = a; i < b; ++i)
            views.insert(layout.idAt(i), f.list->rowFor(layout.idAt(i)));
        f.window.root->resize(250, 640); // narrow rows wrap onto twice the lines
        QApplication::processEvents();
        SmartListElement *row = f.list->rowFor(shown);
        QVERIFY(row);
        QCOMPARE(chat ? row->geometry().bottom() : row->geometry().top(), edge);
        QVERIFY(row->height() > before.height());
        // The views in view were kept and measured again, not built anew.
        for (auto it = views.cbegin(); it != views.cend(); ++it) {
            SmartListElement *now = f.list->rowFor(it.key());
            QCOMPARE(now, it.value());
            QCOMPARE(now->height(), now->heightAt(f.list->viewport()->width()));
        }
    }

    // A scroll builds the rows it shows at once and the rest of the cache
    // extent right after.
    void farRowsOfTheCacheAreBuiltAfterTheFrame()
    {
        const auto fixture = longListWithWideCache();
        ListFixture &f = *fixture;
        const SmartListLayout &layout = f.list->listLayout();
        const double vh = f.list->viewport()->height();
        f.scroll()->jumpTo(8000); // no events processed: only the scroll's own pass
        const auto [a, b] = layout.rowsIn(8000, 8000 + vh);
        for (int i = a; i < b; ++i)
            QVERIFY(f.list->rowFor(layout.idAt(i)));
        const auto [far, end] = layout.rowsIn(8000 + 3 * vh, 8000 + 3 * vh + 1);
        QVERIFY(far < end);
        QVERIFY(!f.list->rowFor(layout.idAt(far)));
        QApplication::processEvents();
        QVERIFY(f.list->rowFor(layout.idAt(far)));
    }

    // A day label keeps its painted pill: after a new text or theme it paints as
    // a label built with them.
    void dayLabelPaintsItsTextAndTheme()
    {
        auto shown = [](ZelThemeData theme, const QString &key, std::unique_ptr<QWidget> &root) {
            root = std::make_unique<QWidget>();
            root->resize(300, 60);
            auto *scope = new ZelThemeScope(root.get(), std::move(theme));
            auto *label = new PinnedDate(key, root.get());
            label->setGeometry(0, 0, 300, label->sizeHint().height());
            root->show();
            return std::make_pair(scope, label);
        };
        std::unique_ptr<QWidget> roots[3];
        const QString march7 = QStringLiteral("2026-03-07");
        const QString march8 = QStringLiteral("2026-03-08");
        auto [scope, label] = shown(ZelTheme::light(), march7, roots[0]);
        const QImage first = label->grab().toImage();
        label->setKey(march8);
        const QImage second = label->grab().toImage();
        QVERIFY(second != first);
        QCOMPARE(second, shown(ZelTheme::light(), march8, roots[1]).second->grab().toImage());
        label->setKey(march7);
        QCOMPARE(label->grab().toImage(), first);
        scope->setTheme(ZelTheme::dark());
        const QImage dark = label->grab().toImage();
        QVERIFY(dark != first);
        QCOMPARE(dark, shown(ZelTheme::dark(), march7, roots[2]).second->grab().toImage());
    }

    // Rows leaving the cache extent while out of view go in the pass after
    // the frame; rows that were in view go at once, never shown at their old
    // place over the new ones.
    void rowsLeavingTheCacheGoAfterTheFrame_data()
    {
        QTest::addColumn<double>("rowAt");
        QTest::addColumn<double>("jumpTo");
        QTest::addColumn<bool>("keptForTheFrame");
        QTest::newRow("out of view, a short step") << 3500.0 << 9300.0 << true;
        QTest::newRow("in view, a long jump") << 8200.0 << 16000.0 << false;
    }
    void rowsLeavingTheCacheGoAfterTheFrame()
    {
        QFETCH(double, rowAt);
        QFETCH(double, jumpTo);
        QFETCH(bool, keptForTheFrame);
        const auto fixture = longListWithWideCache();
        ListFixture &f = *fixture;
        f.scroll()->jumpTo(8000);
        QApplication::processEvents();
        const SmartListLayout &layout = f.list->listLayout();
        const auto [at, end] = layout.rowsIn(rowAt, rowAt + 1);
        QVERIFY(at < end);
        const QString id = layout.idAt(at);
        const QPointer<SmartListElement> row = f.list->rowFor(id);
        QVERIFY(row);

        f.scroll()->jumpTo(jumpTo); // no events processed: only the scroll's own pass
        QVERIFY(!f.list->rowFor(id));
        QCOMPARE(bool(row), keptForTheFrame);
        if (row)
            QVERIFY(!row->geometry().intersects(f.list->viewport()->rect()));
        QApplication::processEvents();
        QVERIFY(!row);
    }

    // Built rows far from the view are measured at a new width only when
    // they come near it: until then they take the estimate off screen.
    void widthChangeMeasuresFarRowsWhenTheyComeNear()
    {
        const auto fixture = longListWithWideCache();
        ListFixture &f = *fixture;
        f.scroll()->jumpTo(6000);
        QApplication::processEvents();
        const SmartListLayout &layout = f.list->listLayout();
        const double vh = f.list->viewport()->height();
        // A built row three screens below the view.
        const auto [far, end] = layout.rowsIn(6000 + 3 * vh, 6000 + 3 * vh + 1);
        QVERIFY(far < end);
        const QString farId = layout.idAt(far);
        QVERIFY(f.list->rowFor(farId));
        const int oldWidth = f.list->rowFor(farId)->width();

        f.window.root->resize(250, 640);
        QApplication::processEvents();
        const int width = f.list->viewport()->width();
        int measuredNear = 0;
        const auto [a, b] = layout.rowsIn(6000, 6000 + vh);
        for (int i = a; i < b; ++i) {
            QVERIFY(layout.isMeasured(i));
            QCOMPARE(f.list->rowFor(layout.idAt(i))->height(),
                     f.list->rowFor(layout.idAt(i))->heightAt(width));
            ++measuredNear;
        }
        QVERIFY(measuredNear > 0);
        SmartListElement *farRow = f.list->rowFor(farId);
        QVERIFY(farRow);
        int at = -1;
        for (int i = 0; i < layout.count(); ++i)
            if (layout.idAt(i) == farId)
                at = i;
        QVERIFY(!layout.isMeasured(at));
        QCOMPARE(farRow->width(), oldWidth);

        f.scroll()->jumpTo(layout.rowTop(at) - 10);
        QApplication::processEvents();
        QCOMPARE(f.list->rowFor(farId), farRow); // the same view, measured now
        QVERIFY(layout.isMeasured(at));
        QCOMPARE(farRow->width(), width);
        QCOMPARE(farRow->height(), farRow->heightAt(width));
        QCOMPARE(farRow->height(), kRowHeight + 18);
    }

    void newerItemKeepsARowThatIgnoresIt_data()
    {
        QTest::addColumn<bool>("usesNewer");
        QTest::addColumn<bool>("kept");
        QTest::newRow("uses only the older item") << false << true;
        QTest::newRow("uses both neighbours") << true << false;
    }
    void newerItemKeepsARowThatIgnoresIt()
    {
        QFETCH(bool, usesNewer);
        QFETCH(bool, kept);
        SmartList::Options options;
        options.chat = true;
        int built = 0;
        ListFixture f(oneLine(makeRecs(20, kNewest.addSecs(-600), 1)), options,
                      [&built, usesNewer](const Rec &r, const Rec *, const Rec *older) {
                          ++built;
                          return new GroupedRow(r, older, usesNewer);
                      });
        f.loadAll();
        SmartListElement *newest = f.list->rowFor(QStringLiteral("r0"));
        QVERIFY(newest);
        built = 0;
        f.controller.addNewItem(Rec{QStringLiteral("new"), kNewest, 1});
        QApplication::processEvents();
        QCOMPARE(f.list->rowFor(QStringLiteral("r0")) == newest, kept);
        // The new row, and the one it arrived after when that one looks at it.
        QCOMPARE(built, kept ? 1 : 2);
    }

    // The padding is on the screen's edges in a chat too: at the newest end
    // the newest row ends the bottom padding above the bottom edge (a
    // composer lies there), and at the oldest end the oldest row starts the
    // top padding below the top edge (a header lies there); a new padding
    // moves them.
    void chatPaddingIsOnTheScreensEdges()
    {
        SmartList::Options options;
        options.chat = true;
        options.dayHeaders = false;
        options.padding = QMargins(0, 60, 0, 84);
        ListFixture f(oneLine(makeRecs(40, kNewest, 1)), options);
        f.loadAll();
        const int height = f.list->viewport()->height();
        QCOMPARE(f.scroll()->pixels(), 0.0);
        QCOMPARE(f.list->rowFor(QStringLiteral("r0"))->geometry().bottom() + 1, height - 84);
        f.list->setPadding(QMargins(0, 60, 0, 150));
        QApplication::processEvents();
        QCOMPARE(f.list->rowFor(QStringLiteral("r0"))->geometry().bottom() + 1, height - 150);
        f.scroll()->jumpTo(f.scroll()->maxScrollExtent());
        QApplication::processEvents();
        QVERIFY(f.scroll()->maxScrollExtent() > 0);
        QTRY_VERIFY(f.list->rowFor(QStringLiteral("r39")));
        QCOMPARE(f.list->rowFor(QStringLiteral("r39"))->geometry().top(), 60);
    }

    void olderPageLeavesTheRowsInViewAlone()
    {
        // The oldest row is taller at the start of its group and shrinks once
        // an older page lands under it; what is in view stays still.
        SmartList::Options options;
        options.chat = true;
        ListFixture f(oneLine(makeRecs(60, kNewest, 1)), options,
                      [](const Rec &r, const Rec *, const Rec *older) {
                          return new GroupedRow(r, older, false);
                      });
        QCOMPARE(f.controller.count(), 30);
        f.pages.hold = true;
        f.scroll()->jumpTo(f.scroll()->maxScrollExtent()); // the next page is asked for
        QApplication::processEvents();
        QTRY_COMPARE(f.pages.heldCount(), 1);
        QApplication::processEvents();
        const QRect view = f.list->viewport()->rect();
        QHash<QString, QPoint> shown;
        for (int i = 0; i < 30; ++i) {
            const QString id = QStringLiteral("r%1").arg(i);
            if (SmartListElement *row = f.list->rowFor(id); row && row->geometry().intersects(view))
                shown.insert(id, row->geometry().bottomLeft());
        }
        QVERIFY(shown.contains(QStringLiteral("r29")));
        QVERIFY(shown.size() > 5);
        const int oldestHeight = f.list->rowFor(QStringLiteral("r29"))->height();
        f.pages.release();
        QTRY_COMPARE(f.controller.count(), 60);
        QApplication::processEvents();
        QCOMPARE(f.list->rowFor(QStringLiteral("r29"))->height(), oldestHeight - 36);
        for (auto it = shown.cbegin(); it != shown.cend(); ++it)
            QCOMPARE(f.list->rowFor(it.key())->geometry().bottomLeft(), it.value());
    }

    // Far from the newest end, rows between it and the view were never built
    // and stand at a guessed height. An older page of taller rows changes the
    // guess; the rows already guessed keep theirs, so what is in view stays.
    void olderPageKeepsEarlierGuessesAndTheView()
    {
        SmartList::Options options;
        options.chat = true;
        QList<Rec> records = oneLine(makeRecs(330, kNewest, 1));
        for (int i = 300; i < 330; ++i)
            records[i].lines = 6; // the last page: tall rows, one day with the rest
        ListFixture f(records, options);
        while (f.controller.count() < 300)
            QCoro::waitFor(f.controller.loadMore());
        QApplication::processEvents();
        f.pages.hold = true;
        f.scroll()->jumpTo(f.scroll()->maxScrollExtent());
        QApplication::processEvents();
        QTRY_COMPARE(f.pages.heldCount(), 1);
        QApplication::processEvents();
        QVERIFY(!f.list->rowFor(QStringLiteral("r150"))); // guessed, never built
        const QRect view = f.list->viewport()->rect();
        QHash<QString, QPoint> shown;
        for (int i = 250; i < 300; ++i) {
            const QString id = QStringLiteral("r%1").arg(i);
            if (SmartListElement *row = f.list->rowFor(id); row && row->geometry().intersects(view))
                shown.insert(id, row->geometry().bottomLeft());
        }
        QVERIFY(shown.size() > 5);
        f.pages.release();
        QTRY_COMPARE(f.controller.count(), 330);
        QApplication::processEvents();
        for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
            SmartListElement *row = f.list->rowFor(it.key());
            QVERIFY2(row, qPrintable(it.key() + QStringLiteral(" left the view")));
            QCOMPARE(row->geometry().bottomLeft(), it.value());
        }
    }

    // A message arriving at the start of today's group keeps the group's
    // label: the label belongs to the day, not to its first item.
    void dayLabelStaysWhenItsGroupGainsAFirstItem()
    {
        ListFixture f(oneLine(makeRecs(30, kNewest, 1)));
        f.loadAll();
        PinnedDate *today = nullptr;
        for (PinnedDate *label : f.list->liveHeaders())
            if (label->key() == QLatin1String("Today"))
                today = label;
        QVERIFY(today);
        const QPointer<PinnedDate> kept(today);
        f.controller.addNewItem(Rec{"newest", kNewest.addSecs(30), 1});
        QApplication::processEvents();
        QVERIFY(kept);
        QVERIFY(f.list->liveHeaders().contains(kept.data()));
        QCOMPARE(f.list->listLayout().idAt(0), QStringLiteral("newest"));
    }

    void halfScrolledHeaderStaysPinned()
    {
        // 10 rows a day over three days.
        QList<Rec> records;
        for (int d = 0; d < 3; ++d)
            for (int i = 0; i < 10; ++i)
                records.append(Rec{QStringLiteral("d%1r%2").arg(d).arg(i),
                                   kNewest.addDays(-d).addSecs(-60 * i), 1});
        ListFixture f(records);
        f.loadAll();
        const double h = f.list->headerExtent();
        const double b = 10.0 * kRowHeight;
        QVERIFY(h > 0);
        f.scroll()->jumpTo(h / 2);
        QApplication::processEvents();
        PinnedDate *today = nullptr;
        for (PinnedDate *label : f.list->liveHeaders())
            if (label->key() == QLatin1String("Today"))
                today = label;
        QVERIFY(today);
        QCOMPARE(today->y(), 0);
        QCOMPARE(today->text(), QStringLiteral("Today"));
        QCOMPARE(f.list->rowFor("d0r0")->y(), qRound(h / 2)); // under the label
        QVERIFY(today->geometry().bottom() > f.list->rowFor("d0r0")->y());
        // 10 px past the end of the first day: its label is pushed out by 10.
        f.scroll()->jumpTo(b + 10);
        QApplication::processEvents();
        QHash<QString, int> ys;
        for (PinnedDate *label : f.list->liveHeaders())
            ys.insert(label->key(), label->y());
        QCOMPARE(ys.value("Today"), -10);
        QCOMPARE(ys.value("Yesterday"), qRound(h - 10));
        // A click on the pinned label reaches the label, not the row beneath it.
        f.scroll()->jumpTo(h + 3 * kRowHeight);
        QApplication::processEvents();
        QWidget *hit = f.list->viewport()->childAt(QPoint(240, 5));
        QVERIFY(qobject_cast<PinnedDate *>(hit));
        QCOMPARE(qobject_cast<PinnedDate *>(hit)->key(), QStringLiteral("Today"));
    }

    void newItemAnimatesOnlyNearTheTop_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<bool>("animates");
        QTest::newRow("150 px from the newest end") << 150.0 << true;
        QTest::newRow("250 px from the newest end") << 250.0 << false;
    }
    void newItemAnimatesOnlyNearTheTop()
    {
        QFETCH(double, offset);
        QFETCH(bool, animates);
        ListFixture f(oneLine(makeRecs(60, kNewest.addSecs(-60), 1)));
        QCoro::waitFor(f.controller.loadMore());
        QApplication::processEvents();
        f.scroll()->jumpTo(offset);
        QApplication::processEvents();
        const QString shownId =
            f.list->listLayout().idAt(f.list->listLayout().rowsIn(offset, offset + 1).first);
        const int shownY = f.list->rowFor(shownId)->y();
        f.controller.addNewItem(Rec{"new", kNewest, 1});
        QApplication::processEvents();
        // The same row is where it was: the offset grew by the new row.
        if (!animates) {
            QCOMPARE(f.scroll()->pixels(), offset + kRowHeight);
            QCOMPARE(f.list->rowFor(shownId)->y(), shownY);
        }
        QCOMPARE(f.scroll()->isAnimating(), animates);
        if (animates)
            QCOMPARE(f.scroll()->animationTarget(), 0.0);
    }

    void appendingLeavesTheRowsAboveAlone()
    {
        ListFixture f(oneLine(makeRecs(90, kNewest, 1)));
        QCOMPARE(f.controller.count(), 30); // the view's own first load
        QHash<QString, QPair<QWidget *, QRect>> before;
        for (int i = 0; i < 8; ++i) {
            SmartListElement *row = f.list->rowFor(QStringLiteral("r%1").arg(i));
            before.insert(row->objectName() + QString::number(i), {row, row->geometry()});
        }
        QCoro::waitFor(f.controller.loadMore());
        QApplication::processEvents();
        QCOMPARE(f.controller.count(), 60);
        for (int i = 0; i < 8; ++i) {
            SmartListElement *row = f.list->rowFor(QStringLiteral("r%1").arg(i));
            const auto old = before.value(row->objectName() + QString::number(i));
            QCOMPARE(row, old.first);
            QCOMPARE(row->geometry(), old.second);
        }
    }

    void scrollBackButtonAfter200px()
    {
        ListFixture f(oneLine(makeRecs(90, kNewest, 1)));
        QCoro::waitFor(f.controller.loadMore());
        auto *button = new ScrollBackButton(0, f.scroll(), f.window.root.get(), &f.clock);
        QApplication::processEvents();
        QVERIFY(!button->isShown());
        f.scroll()->jumpTo(199);
        QVERIFY(!button->isShown());
        f.scroll()->jumpTo(201);
        QVERIFY(button->isShown());
        QVERIFY(button->isVisible());
        QCOMPARE(button->geometry().bottomRight() + QPoint(17, 17),
                 f.window.root->rect().bottomRight() + QPoint(1, 1));
        f.clock.advance(1000); // the periodic check keeps running
        QCOMPARE(f.clock.pendingTimers(), 1);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(f.eventNames("scroll_latest").size(), 1);
        QVERIFY(f.scroll()->isAnimating());
        QCOMPARE(f.scroll()->animationTarget(), 0.0);
        QTRY_COMPARE(f.scroll()->pixels(), 0.0);
        QTRY_VERIFY(!button->isShown());
    }

    void scrollBackButtonWithoutAListDoesNothing()
    {
        ManualClock clock;
        SmartScrollController scroll;
        ThemedWindow window;
        QList<ZelEvent> events;
        setSmartListTracker([&events](const ZelEvent &e) { events.append(e); });
        auto *button = new ScrollBackButton(3, &scroll, window.root.get(), &clock);
        window.show();
        button->show();
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(events.isEmpty());
        QVERIFY(!scroll.isAnimating());
        setSmartListTracker({});
    }

    void scrollingNearTheEndLoadsTheNextPage()
    {
        ListFixture f(oneLine(makeRecs(300, kNewest, 1)));
        QCOMPARE(f.pages.calls.size(), 1); // the view's first load
        QTest::keyClick(f.list->viewport(), Qt::Key_PageDown);
        QCOMPARE(f.pages.calls.size(), 1);
        QVERIFY(f.scroll()->pixels() > 500);
        // A wheel turn towards older rows moves the list by its amount.
        const double before = f.scroll()->pixels();
        QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), QPoint(0, -60), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.list->viewport(), &wheel);
        QCOMPARE(f.scroll()->pixels(), before + 60);
        f.scroll()->jumpTo(f.scroll()->maxScrollExtent() - 150);
        QTRY_COMPARE(f.pages.calls.size(), 2);
        QCOMPARE(f.pages.calls.last().offset, 30);
        QTRY_COMPARE(f.controller.count(), 60);
    }

    void placeholders_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::newRow("server") << int(ApiFailureKind::server) << "No connection to the server";
        QTest::newRow("timeout") << int(ApiFailureKind::timeout) << "No connection to the server";
        QTest::newRow("bad response") << int(ApiFailureKind::badResponse) << "Couldn't load data";
    }
    void placeholders()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        ListFixture f({});
        QTRY_COMPARE(f.controller.state(), SmartListState::finish); // the first load ran
        f.pages.records = makeRecs(40, kNewest, 1);
        f.pages.hold = true;
        f.controller.refresh();
        QApplication::processEvents();
        QVERIFY(qobject_cast<KitSkeletonRows *>(f.list->placeholder()));
        f.pages.failNext = ApiFailure(ApiFailureKind(kind), "r", "m");
        f.pages.hold = false;
        f.pages.release(); // the held refresh page is dropped by the next refresh
        f.controller.refresh();
        QTRY_COMPARE(f.controller.state(), SmartListState::error);
        auto *empty = qobject_cast<KitEmptyState *>(f.list->placeholder());
        QVERIFY(empty);
        QCOMPARE(empty->titleLabel()->text(), title);
        QCOMPARE(f.eventNames("shown").size(), 1);
        auto *retry = empty->findChild<QPushButton *>("smartListRetry");
        QVERIFY(retry);
        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(f.eventNames("retry").size(), 1);
        QTRY_COMPARE(f.controller.count(), 30);
        QVERIFY(!f.list->placeholder());
        QVERIFY(f.list->rowFor("r0"));
    }

    void chatErrorPlaceholder()
    {
        SmartList::Options options;
        options.chat = true;
        ListFixture f({}, options);
        f.pages.failNext = ApiFailure(ApiFailureKind::badResponse, "r", "m");
        f.controller.refresh();
        QTRY_COMPARE(f.controller.state(), SmartListState::error);
        QWidget *placeholder = f.list->placeholder();
        QVERIFY(placeholder);
        QVERIFY(!qobject_cast<KitEmptyState *>(placeholder));
        auto *label = placeholder->findChild<QLabel *>();
        QCOMPARE(label->text(), QStringLiteral("Could not open the conversation"));
        auto *button = placeholder->findChild<QPushButton *>("smartListTryAgain");
        QCOMPARE(button->text(), QStringLiteral("Try again"));
        QCOMPARE(f.eventNames("chat_list"), QStringList{"ui_error_state"});
        f.pages.records = makeRecs(5, kNewest, 1);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(f.controller.count(), 5);
        QVERIFY(!f.list->placeholder());
    }

    // A list that failed while the server was away loads again by itself once
    // the realtime socket is back; a list that did not fail is left alone, and
    // a reconnect that is not one (the first connect, a sign-out) reloads nothing.
    void failedListsReloadOnReconnect_data()
    {
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("footer"); // failed after a page, not on the first one
        QTest::newRow("failed first page") << true << false;
        QTest::newRow("failed later page") << true << true;
        QTest::newRow("not failed") << false << false;
    }
    void failedListsReloadOnReconnect()
    {
        QFETCH(bool, failed);
        QFETCH(bool, footer);
        ConnectionWatch &watch = ConnectionWatch::instance();
        watch.setRealtime(false, true);
        watch.setRealtime(true, false);
        ListFixture f({});
        QTRY_COMPARE(f.controller.state(), SmartListState::finish);
        f.pages.records = oneLine(makeRecs(footer ? 200 : 40, kNewest, 1));
        if (footer) {
            f.controller.refresh();
            QTRY_COMPARE(f.controller.count(), 30);
            QTRY_VERIFY(f.controller.state() != SmartListState::loading);
        }
        QSignalSpy offline(&watch, &ConnectionWatch::offlineChanged);
        watch.setRealtime(false, false); // the socket dropped
        QCOMPARE(offline.size(), 1);
        QVERIFY(watch.isOffline());
        if (failed)
            f.pages.failNext = ApiFailure(ApiFailureKind::network, "r", "m");
        if (footer) {
            QCoro::waitFor(f.controller.loadMore());
        } else {
            f.controller.refresh();
            QTRY_VERIFY(f.controller.state() != SmartListState::loading);
        }
        QApplication::processEvents();
        QCOMPARE(f.controller.state() == SmartListState::error, failed);
        const int before = f.pages.calls.size();
        const int count = f.controller.count();
        // Still down: another failed attempt reloads nothing.
        watch.setRealtime(false, false);
        QCOMPARE(f.pages.calls.size(), before);
        watch.setRealtime(true, false);
        QCOMPARE(offline.size(), 2);
        QVERIFY(!watch.isOffline());
        if (failed) {
            QTRY_COMPARE(f.pages.calls.size(), before + 1);
            QTRY_VERIFY(f.controller.state() != SmartListState::error);
            QVERIFY(f.controller.count() > count);
            QVERIFY(!f.list->placeholder());
            QVERIFY(!f.list->errorFooter());
        } else {
            QApplication::processEvents();
            QCOMPARE(f.pages.calls.size(), before);
        }
        // Signed out: neither offline nor a reconnect afterwards.
        watch.setRealtime(false, true);
        QVERIFY(!watch.isOffline());
        QSignalSpy reconnected(&watch, &ConnectionWatch::reconnected);
        watch.setRealtime(true, false);
        QCOMPARE(reconnected.size(), 0);
    }

    void errorFooterAfterPages()
    {
        ListFixture f(oneLine(makeRecs(200, kNewest, 1)));
        QCoro::waitFor(f.controller.loadMore());
        QCoro::waitFor(f.controller.loadMore());
        f.pages.failNext = ApiFailure(ApiFailureKind::network, "r", "m");
        QCoro::waitFor(f.controller.loadMore());
        QApplication::processEvents();
        QCOMPARE(f.controller.count(), 90);
        QVERIFY(!f.list->placeholder());
        QVERIFY(f.list->errorFooter());
        QCOMPARE(f.list->errorFooter()->text(), QStringLiteral("Couldn't load more. Retry"));
        QCOMPARE(f.eventNames("shown").size(), 1);
        // A retry that fails again is a new error state: "shown" once more.
        f.pages.failNext = ApiFailure(ApiFailureKind::network, "r", "m");
        QTest::mouseClick(f.list->errorFooter(), Qt::LeftButton);
        QTRY_COMPARE(f.eventNames("shown").size(), 2);
        QCOMPARE(f.eventNames("retry").size(), 1);
        QVERIFY(f.list->errorFooter());
        // While the retry loads, the spinner ends the list.
        f.pages.hold = true;
        QTest::mouseClick(f.list->errorFooter(), Qt::LeftButton);
        QCOMPARE(f.eventNames("retry").size(), 2);
        QVERIFY(f.list->spinner());
        QVERIFY(!f.list->errorFooter());
        QCOMPARE(f.pages.calls.last().offset, 90);
        f.pages.release();
        QTRY_COMPARE(f.controller.count(), 120);
        QVERIFY(!f.list->spinner());
        QVERIFY(!f.list->errorFooter());
    }

    void emptyAndReadyStates()
    {
        auto *emptyView = new QLabel("Nothing here");
        SmartList::Options options;
        options.emptyView = emptyView;
        ListFixture f({}, options);
        QTRY_COMPARE(f.controller.state(), SmartListState::finish);
        QApplication::processEvents();
        QVERIFY(emptyView->isVisible());
        QVERIFY(!f.list->placeholder());
        // Scrolling an empty list still reaches both callbacks.
        const int before = f.pages.calls.size();
        f.controller.refresh();
        QTRY_COMPARE(f.controller.state(), SmartListState::finish);
        QVERIFY(f.pages.calls.size() > before);
    }

    void flashesAnItemItScrollsTo()
    {
        ListFixture f(oneLine(makeRecs(200, kNewest, 1)));
        f.loadAll();
        f.controller.scrollAndHighlight(QStringLiteral("r120"));
        QTRY_VERIFY(f.list->rowFor("r120") && f.list->rowFor("r120")->isFlashing());
        SmartListElement *row = f.list->rowFor("r120");
        const int middle = row->geometry().center().y();
        QVERIFY(qAbs(middle - f.list->viewport()->height() / 2) <= kRowHeight);
        f.clock.advance(1000);
        QVERIFY(!row->isBlinking());
        QVERIFY(row->isFlashing());
        f.clock.advance(1000);
        QVERIFY(!row->isFlashing());
    }

    void chatListGrowsFromTheBottom()
    {
        SmartList::Options options;
        options.chat = true;
        ListFixture f(oneLine(makeRecs(30, kNewest, 45)), options);
        f.loadAll();
        const int vh = f.list->viewport()->height();
        SmartListElement *newest = f.list->rowFor("r0");
        QCOMPARE(newest->geometry().bottom() + 1, vh);
        QVERIFY(f.list->rowFor("r1")->y() < newest->y());
        // Scrolled towards older rows: each day's label is pinned at the top of the
        // list until the day's oldest row pushes it up.
        f.scroll()->jumpTo(300);
        QApplication::processEvents();
        QList<PinnedDate *> labels = f.list->liveHeaders();
        QVERIFY(!labels.isEmpty());
        std::sort(labels.begin(), labels.end(),
                  [](PinnedDate *a, PinnedDate *b) { return a->y() < b->y(); });
        QCOMPARE(labels.first()->y(), 0);
        const QString out = qEnvironmentVariable("ZEL_SCREENSHOT_DIR");
        if (!out.isEmpty())
            f.window.root->grab().toImage().save(out + "/smart_list_chat.png");
    }

    void picture()
    {
        QList<Rec> records;
        for (int d = 0; d < 3; ++d)
            for (int i = 0; i < 6; ++i)
                records.append(Rec{QStringLiteral("Message %1.%2").arg(d).arg(i),
                                   kNewest.addDays(-d).addSecs(-600 * i), 1 + i % 2});
        ListFixture f(records);
        f.loadAll();
        f.scroll()->jumpTo(f.list->headerExtent() + 2 * kRowHeight);
        QApplication::processEvents();
        const QImage image = f.window.root->grab().toImage();
        QVERIFY(!image.isNull());
        const QString out = qEnvironmentVariable("ZEL_SCREENSHOT_DIR");
        if (!out.isEmpty())
            image.save(out + "/smart_list.png");

        const ZelColors &c = ZelColors::light();
        QWidget *root = f.window.root.get();
        // The day label pinned at the top: a pill outlined in the strong
        // outline colour, centred across the list.
        QList<PinnedDate *> labels = f.list->liveHeaders();
        std::sort(labels.begin(), labels.end(),
                  [](PinnedDate *a, PinnedDate *b) { return a->y() < b->y(); });
        QVERIFY(!labels.isEmpty());
        PinnedDate *pinned = labels.first();
        const QRect label(pinned->mapTo(root, QPoint(0, 0)), pinned->size());
        QCOMPARE(label.top(), 0);
        const int middle = label.center().y();
        // From the middle outwards: the label's text, then the pill's padding
        // (at least 8 px of surface), then its outline.
        auto edge = [&](int step) {
            int run = 0;
            for (int x = label.center().x(); x > 0 && x < image.width() - 1; x += step) {
                if (image.pixelColor(x, middle) == c.surface.q())
                    ++run;
                else if (run >= 8)
                    return x;
                else
                    run = 0;
            }
            return -1;
        };
        const int firstEdge = edge(-1);
        const int lastEdge = edge(1);
        QVERIFY2(firstEdge > 0 && lastEdge > firstEdge + 20,
                 qPrintable(QStringLiteral("%1..%2").arg(firstEdge).arg(lastEdge)));
        QVERIFY(near(image.pixelColor(firstEdge, middle), c.color(24).q(), 24));
        QVERIFY(near(image.pixelColor(lastEdge, middle), c.color(24).q(), 24));
        QVERIFY(qAbs((firstEdge + lastEdge) / 2 - label.center().x()) <= 2);
        QVERIFY(pixelsNear(image,
                           QRect(firstEdge, label.top(), lastEdge - firstEdge, label.height()),
                           c.textSecondary.q()) > 10);

        // Each row below the label, at its place: surface at its left
        // margin, the title in the primary text colour, its line in the
        // secondary one, and the divider on its last pixel row.
        int checked = 0;
        for (TextRow *row : f.list->findChildren<TextRow *>()) {
            if (!row->isVisible())
                continue;
            const QRect at(row->mapTo(root, QPoint(0, 0)), row->size());
            if (at.top() <= label.bottom() || at.bottom() >= image.height())
                continue;
            // Day labels lie over the rows around a day's change.
            bool covered = false;
            for (PinnedDate *other : labels)
                covered = covered ||
                          QRect(other->mapTo(root, QPoint(0, 0)), other->size()).intersects(at);
            if (covered)
                continue;
            ++checked;
            // The left half holds the texts; the scroll-back button may cover the right.
            const QRect title(at.left() + 16, at.top() + 8, at.width() / 2 - 16, 20);
            const QRect line(at.left() + 16, at.top() + 28, at.width() / 2 - 16, 18);
            QCOMPARE(image.pixelColor(at.left() + 4, at.top() + 4), c.surface.q());
            QCOMPARE(image.pixelColor(at.left() + 4, at.bottom()), over(c.divider, c.surface));
            QVERIFY(pixelsNear(image, title, c.textPrimary.q()) > 10);
            QVERIFY(pixelsNear(image, line, c.textSecondary.q()) > 10);
            QCOMPARE(pixelsNear(image, line, c.textPrimary.q(), 8), 0);
        }
        QVERIFY(checked >= 5);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstSmartListView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_smart_list_view.moc"
