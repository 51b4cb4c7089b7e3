// The list kit views, rendered offscreen in a themed window.

#include "view_fixture.h"

#include "kit_empty_state.h"
#include "kit_icon_badge.h"
#include "kit_large_title.h"
#include "kit_list_group.h"
#include "kit_list_row.h"
#include "kit_search_field.h"
#include "kit_section_label.h"
#include "kit_skeleton_rows.h"
#include "utils/zel_ui_hooks.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_media_query.h"
#include "zel_pulse.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace zel;
using namespace zeltest;

namespace {
// Sets only the title and leaves the other options at their defaults, so each test shows just the
// fields it is about.
KitListRow::Options row(const QString &title)
{
    KitListRow::Options o;
    o.title = title;
    return o;
}
} // namespace

// Most tests build views, add them to a ThemedWindow of their own and show it before reading
// sizes, visibility or colours, since layouts settle only then. The hooks and the platform
// settings outlive a single test, so whatever a test changes there has to be undone in cleanup().
class TstListKitViews : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each test function and each data row, also when a check failed and
    // returned early. The hooks set below capture local variables by reference, so one left
    // installed would point into a finished test.
    void cleanup()
    {
        ZelUiHooks::setUiControlReporter({});
        ZelUiHooks::setBackNavigation({});
        ZelPlatformSettings::instance().setDisableAnimations(false);
    }

    void groupDividers_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("dividers");
        QTest::newRow("one row") << 1 << 0;
        QTest::newRow("three rows") << 3 << 2;
    }
    // Dividers stand only between neighbours: n rows give n - 1, so one row has none and three
    // rows have two.
    void groupDividers()
    {
        QFETCH(int, rows);
        QFETCH(int, dividers);
        ThemedWindow w;
        std::vector<QWidget *> views;
        for (int i = 0; i < rows; ++i)
            views.push_back(new KitListRow(row(QStringLiteral("Row %1").arg(i))));
        auto *group =
            w.add(new KitListGroup(QStringLiteral("general"), QStringLiteral("Footer"), views));
        w.show();
        QCOMPARE(group->dividerCount(), dividers);
        // findChild without a name returns the first label it meets, so this also relies on the
        // heading being found before the labels of the rows. The group got "general" and has to
        // show it in capitals.
        QVERIFY(group->findChild<QLabel *>()->text() == QStringLiteral("GENERAL"));
    }

    void destructiveRow()
    {
        ThemedWindow w;
        KitListRow::Options o = row(QStringLiteral("Delete"));
        o.iconPath = zelIconPath("general__trash.svg");
        o.destructive = true;
        auto *r = w.add(new KitListRow(o));
        w.show();
        // The options carry just an icon path, so the row has to build the badge itself. The cast
        // gives null for another widget type, hence the check before the badge is used.
        auto *badge = qobject_cast<KitIconBadge *>(r->leadingWidget());
        QVERIFY(badge);
        QCOMPARE(badge->background(), ZelColors::light().error.subtle);
        QCOMPARE(badge->icon()->resolvedColor(), ZelColors::light().error.text);
        QCOMPARE(r->titleLabel()->palette().color(QPalette::WindowText),
                 ZelColors::light().error.text.q());
        QVERIFY(r->height() >= 54);
    }

    // Covers the four trailing kinds. A value does not count as a trailing part: with a chevron or
    // a custom widget beside it, the kind is still chevron or view.
    void trailingPart()
    {
        ThemedWindow w;
        KitListRow::Options valueAndChevron = row(QStringLiteral("Language"));
        valueAndChevron.value = QStringLiteral("English");
        valueAndChevron.chevron = true;
        auto *a = w.add(new KitListRow(valueAndChevron));
        KitListRow::Options selected = row(QStringLiteral("Selected"));
        selected.selected = true;
        auto *b = w.add(new KitListRow(selected));
        auto *c = w.add(new KitListRow(row(QStringLiteral("Plain"))));
        KitListRow::Options valueAndView = row(QStringLiteral("View"));
        valueAndView.value = QStringLiteral("v");
        valueAndView.trailing = new QPushButton(QStringLiteral("Go"));
        auto *d = w.add(new KitListRow(valueAndView));
        w.show();
        QCOMPARE(a->trailingKind(), KitListRow::Trailing::chevron);
        // QRect::right() is the last column inside the rectangle, so the strict comparison means
        // that value and chevron share no column.
        QVERIFY(a->valueLabel()->geometry().right() < a->trailingWidget()->geometry().left());
        QVERIFY(a->trailingWidget()->geometry().right() > a->width() - 40);
        QCOMPARE(b->trailingKind(), KitListRow::Trailing::check);
        // QCOMPARE leaves the test on a mismatch, so this unchecked cast is reached only when the
        // kind is check.
        QCOMPARE(static_cast<ZelIcon *>(b->trailingWidget())->resolvedColor(),
                 ZelColors::light().primary.text);
        QCOMPARE(c->trailingKind(), KitListRow::Trailing::none);
        QCOMPARE(d->trailingKind(), KitListRow::Trailing::view);
        QVERIFY(d->valueLabel()->geometry().right() < d->trailingWidget()->geometry().left());
    }

    // Without being asked, a row merges when its trailing widget is the switch or when it has
    // none, but not when it is a push button; mergeSemantics overrides that for the button.
    void semanticsMerge()
    {
        auto *toggle = new QCheckBox;
        toggle->setProperty("zelSwitch", true);
        KitListRow::Options withSwitch = row(QStringLiteral("Push"));
        withSwitch.trailing = toggle;
        KitListRow::Options withButton = row(QStringLiteral("Button"));
        withButton.trailing = new QPushButton(QStringLiteral("x"));
        KitListRow::Options forced = withButton;
        // Copying the options copied the pointer to the first button as well. The second row needs
        // a button of its own, or both rows would hold the same widget.
        forced.trailing = new QPushButton(QStringLiteral("y"));
        forced.mergeSemantics = true;
        const KitListRow a(withSwitch), b(withButton), c(forced), d(row(QStringLiteral("Plain")));
        QVERIFY(a.mergesSemantics());
        QVERIFY(!b.mergesSemantics());
        QVERIFY(c.mergesSemantics());
        QVERIFY(d.mergesSemantics());
    }

    void rowTap()
    {
        ThemedWindow w;
        int taps = 0;
        KitListRow::Options o = row(QStringLiteral("Tap me"));
        o.onTap = [&taps] { ++taps; };
        auto *r = w.add(new KitListRow(o));
        w.show();
        QTest::mouseClick(r, Qt::LeftButton);
        QCOMPARE(taps, 1);
        QCOMPARE(r->focusPolicy(), Qt::StrongFocus);
    }

    void searchFieldClearButton()
    {
        QStringList reports;
        // Joins both arguments into one string, so a single comparison covers the control and the
        // screen: "clear" on "search" becomes "clear@search".
        ZelUiHooks::setUiControlReporter([&reports](const QString &control, const QString &screen) {
            reports << control + QLatin1Char('@') + screen;
        });
        ThemedWindow w;
        // No screen name is given here, so clearing this field must report nothing. That is
        // checked before the tracked field is touched, while the list can still be empty.
        auto *quiet = w.add(new KitSearchField(nullptr, QStringLiteral("Search")));
        auto *tracked = w.add(
            new KitSearchField(nullptr, QStringLiteral("Search"), false, QStringLiteral("search")));
        w.show();
        QVERIFY(!quiet->clearButton()->isVisible());
        QTest::keyClicks(quiet->editor(), QStringLiteral("a"));
        QVERIFY(quiet->clearButton()->isVisible());
        QCOMPARE(quiet->clearButton()->toolTip(), QStringLiteral("Clear search"));
        QTest::mouseClick(quiet->clearButton(), Qt::LeftButton);
        QCOMPARE(quiet->editor()->text(), QString());
        QVERIFY(!quiet->clearButton()->isVisible());
        QVERIFY(reports.isEmpty());

        QTest::keyClicks(tracked->editor(), QStringLiteral("ada"));
        QTest::mouseClick(tracked->clearButton(), Qt::LeftButton);
        QCOMPARE(tracked->editor()->text(), QString());
        // Three letters were typed and one click made, yet there is one entry: typing is not
        // reported, clearing is.
        QCOMPARE(reports, QStringList{QStringLiteral("clear@search")});
        QCOMPARE(tracked->height(), 44);
    }

    void largeTitleBackButton()
    {
        ThemedWindow first;
        auto *title = first.add(new KitLargeTitle(QStringLiteral("Settings")));
        first.show();
        QVERIFY(!title->backButton()->isVisible());

        int pops = 0;
        // The first function answers whether going back is possible, the second does it. The first
        // title was checked before this call, while no navigation was set.
        ZelUiHooks::setBackNavigation({[] { return true; }, [&pops] { ++pops; }});
        ThemedWindow second;
        auto *deeper = second.add(new KitLargeTitle(QStringLiteral("Language")));
        second.show();
        QVERIFY(deeper->backButton()->isVisible());
        QCOMPARE(deeper->backButton()->toolTip(), QStringLiteral("Back"));
        QTest::mouseClick(deeper->backButton(), Qt::LeftButton);
        QCOMPARE(pops, 1);
    }

    void emptyStates()
    {
        ThemedWindow w;
        auto *box = w.add(new EmptyWidgetBox);
        auto *custom = w.add(new EmptyWidgetBox(QStringLiteral("No events")));
        auto *compact =
            w.add(new KitEmptyState(zelIconPath("general__search.svg"), QStringLiteral("Nothing"),
                                    QStringLiteral("m"), nullptr, true, true));
        w.show();
        QCOMPARE(box->titleLabel()->text(), QStringLiteral("No data available"));
        QCOMPARE(custom->titleLabel()->text(), QStringLiteral("No events"));
        QCOMPARE(compact->icon()->iconSize(), 20.0);
        QVERIFY(compact->property("zelLiveRegion").toBool());
        // An unset property reads as false too, so this holds whether the box sets it to false or
        // not at all.
        QVERIFY(!box->property("zelLiveRegion").toBool());
    }

    void sectionLabelBand()
    {
        // Serves as the fallback argument and as the colour expected under a label without a
        // surface, so it has to match what the themed window supplies.
        const ZelColor base(0xFFF6F8FC);
        QCOMPARE(KitSectionLabel::bandColor(ZelColor(0xFFFFFFFF), base), ZelColor(0xFFFFFFFF));
        // The top byte decides: with FF the surface colour itself comes back, with E0 the base
        // does, as it does for no colour.
        QCOMPARE(KitSectionLabel::bandColor(ZelColor(0xE0F5F8FF), base), base);
        QCOMPARE(KitSectionLabel::bandColor(std::nullopt, base), base);
        ThemedWindow w;
        auto *surface = new QWidget;
        // Set on the parent, not on the label, which has to pick the colour up from the widget
        // around it.
        surface->setProperty("zelSurfaceColor", 0xFF123456u);
        auto *inner = new QVBoxLayout(surface);
        auto *label = new KitSectionLabel(QStringLiteral("Today"));
        inner->addWidget(label);
        w.add(surface);
        auto *plain = w.add(new KitSectionLabel(QStringLiteral("Earlier")));
        w.show();
        QCOMPARE(label->currentBandColor(), ZelColor(0xFF123456));
        QCOMPARE(plain->currentBandColor(), base);
    }

    void skeletonRows()
    {
        // Declared ahead of the window, so that the check at the end also covers building and
        // showing the views.
        WarningGuard guard;
        ThemedWindow w;
        auto *empty = w.add(new KitSkeletonRows(0, 40, false));
        auto *rows = w.add(new KitSkeletonRows(3, 40, true));
        w.show();
        QCOMPARE(empty->accessibleName(), QStringLiteral("Loading"));
        QVERIFY(empty->property("zelLiveRegion").toBool());
        // The cast covers only the product, so a fraction would be dropped before the 16 are
        // added.
        QCOMPARE(rows->height(), int(3 * KitSkeletonRows::rowHeight(40)) + 16);
        // For a width of 300 the shift goes from -300 to 600, from one width before the row's
        // start to two widths past it.
        QCOMPARE(KitSkeletonRows::shimmerShift(300, 0), -300.0);
        QCOMPARE(KitSkeletonRows::shimmerShift(300, 1), 600.0);
        QVERIFY(rows->shimmer()->isRunning());
        // Switched while the rows are on screen: a running shimmer has to stop without the view
        // being rebuilt.
        ZelPlatformSettings::instance().setDisableAnimations(true);
        QVERIFY(!rows->shimmer()->isRunning());
        QVERIFY(guard.messages().isEmpty());
    }
};

// The QApplication has to exist before any widget is created. qExec returns the number of failed
// tests, so the exit code is zero only when all pass.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstListKitViews test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_list_kit_views.moc"
