// Swipe rows offscreen with synthetic touch and pen input: opening, the
// buttons, full swipes, flings, one open row at a time, closing on scroll, the
// shield over an open row, reduced motion, and the ways in without a touch
// screen (mouse, keyboard, context menu, accessibility).

#include "row_menu_popup.h"
#include "smart_list.h"
#include "smart_list/fake_pages.h"
#include "smart_list_controller.h"
#include "smart_list_element.h"
#include "swipe_action_button.h"
#include "swipe_actions_layer.h"
#include "swipe_test_rows.h"
#include "utils/clock.h"
#include "view_fixture.h"
#include "zel_media_query.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDir>
#include <QPointingDevice>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabletEvent>
#include <QTest>

using namespace zel;
using namespace zeltest;

namespace {

// One device serves all the tests. It is made on first use, which is after main has built the
// QApplication.
QPointingDevice *touchScreen()
{
    static QPointingDevice *device = QTest::createTouchDevice();
    return device;
}

// Keeps the order of the buttons, so comparing the result checks their order as well as which ones
// are shown.
QStringList ids(const QList<SwipeActionButton *> &buttons)
{
    QStringList out;
    for (auto *b : buttons)
        out << b->action().id;
    return out;
}

// A window of swipe rows with a clock moved by hand. The clock and the haptic sink are set on
// ZelSwipeActions as a whole, not per row, so one Fixture at a time may live, and its destructor
// has to undo both.
struct Fixture
{
    // Time stands still unless a test calls advance, which makes animations, flings and long
    // presses exact and free of real waiting.
    ManualClock clock;
    QList<ZelSwipeActions::Haptic> haptics;
    // Rows add an entry of the form "action:trigger" when an action runs, such as "star:swipe" or
    // "mute:menu".
    QStringList log;
    ThemedWindow window{ZelBrightness::light, QSize(400, 300)};
    QList<ZelSwipeActions *> rows;

    explicit Fixture(int count = 3, bool show = true)
    {
        // Set before any row is made, so that no row starts out on another clock.
        ZelSwipeActions::setClock(&clock);
        ZelSwipeActions::setHapticSink([this](ZelSwipeActions::Haptic h) { haptics << h; });
        window.layout->setContentsMargins(0, 0, 0, 0);
        window.layout->setSpacing(0);
        for (int i = 0; i < count; ++i)
            rows << window.add(makeSwipeRow(QStringLiteral("r%1").arg(i), &log));
        // The stretch takes the height left over, so the rows keep their own height at the top of
        // the window.
        window.layout->addStretch();
        // Tests that add their own content first pass false and show the window themselves.
        if (show)
            window.show();
    }
    ~Fixture()
    {
        // The rows go before the clock their timers run on.
        window.root.reset();
        // These settings outlive the window. Left as they are, the next test would meet a dead
        // clock, a sink that captures this object, or animations still switched off.
        ZelSwipeActions::setClock(nullptr);
        ZelSwipeActions::setHapticSink({});
        ZelPlatformSettings::instance().setDisableAnimations(false);
    }

    QWidget *root() const { return window.root.get(); }
    // The touch sequence is a temporary that sends its event when the statement ends, so each call
    // is one event. Point id 0 throughout makes press, move and release the same finger, and p is
    // relative to w.
    void press(QWidget *w, QPoint p) { QTest::touchEvent(root(), touchScreen()).press(0, p, w); }
    void move(QWidget *w, QPoint p) { QTest::touchEvent(root(), touchScreen()).move(0, p, w); }
    void release(QWidget *w, QPoint p)
    {
        QTest::touchEvent(root(), touchScreen()).release(0, p, w);
    }
    // No time passes between press and release, so a tap can't turn into a long press.
    void tap(QWidget *w, QPoint p)
    {
        press(w, p);
        release(w, p);
    }
    // A horizontal touch drag from x0 to x1 at the row's middle; the first
    // 12 px get the drag recognised, so the row moves by x1 - (x0 - 12).
    void drag(QWidget *w, int x0, int x1, int stepMs = 0)
    {
        const int y = w->height() / 2;
        const int recognised = x0 + (x1 < x0 ? -12 : 12);
        press(w, QPoint(x0, y));
        // The steps give the drag its speed. With the default of 0 the clock doesn't move, and the
        // release is judged by distance, not as a fling.
        clock.advance(stepMs);
        move(w, QPoint(recognised, y));
        clock.advance(stepMs);
        move(w, QPoint(x1, y));
        release(w, QPoint(x1, y));
    }
    // Goes 50 ms past the settle time, so that the animation has ended and its clean-up has run.
    void settle() { clock.advance(ZelSwipeActions::kSettleMs + 50); }
    void open(ZelSwipeActions *row)
    {
        // Moves the row by 150 - 288 = -138 px. That is more than half of the 232 px strip (116),
        // so the release opens it.
        drag(row, 300, 150);
        settle();
        QVERIFY(row->isOpen());
    }
};

} // namespace

// Each test builds its own Fixture, so these tests don't depend on the order they run in. Many
// expected numbers rest on a row 400 px wide and a strip of three trailing buttons 232 px wide.
class TstSwipeGestures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void restHoldsNothing()
    {
        Fixture f(1);
        ZelSwipeActions *row = f.rows[0];
        // With no margins the row fills the window. The drag positions and the button position
        // checked in other tests count on this width.
        QCOMPARE(row->width(), 400);
        QVERIFY(!row->hasController());
        QCOMPARE(row->offset(), 0.0);
        // A row at rest has made neither its buttons nor its shield.
        QVERIFY(!row->actionsLayer());
        QVERIFY(!row->shield());
        QVERIFY(!row->listensToScroll());
        // No row is open anywhere; this is shared by all rows, so it also shows that the test
        // before left nothing behind.
        QCOMPARE(ZelSwipeActions::openRow(), nullptr);
    }

    void touchDragOpensAndAButtonRunsItsAction()
    {
        Fixture f(1);
        ZelSwipeActions *row = f.rows[0];
        f.drag(row, 300, 150);
        QCOMPARE(ZelSwipeActions::openRow(), row);
        QVERIFY(row->isAnimating());
        QVERIFY(!row->shield() || row->shield()->isHidden()); // nothing is shielded while it moves
        f.settle();
        // The drag stopped at -138, and the settle carried the card on to the full width of the
        // strip.
        QCOMPARE(row->offset(), -232.0);
        QVERIFY(row->isOpen());
        QVERIFY(row->shield()->isVisible());
        QVERIFY(row->listensToScroll());
        QCOMPARE(row->movedRow()->x(), -232);
        // The first trailing action is the one nearest the row's edge.
        const auto shown = row->actionsLayer()->shownButtons();
        QCOMPARE(ids(shown), (QStringList{"more", "mute", "star"}));
        QCOMPARE(shown.last()->objectName(), QStringLiteral("swipe-action-star"));
        // The row's last pixel is 399, and topRight() gives the last pixel inside the button, so
        // 391 means a gap of 8 px at the edge.
        QCOMPARE(row->actionsLayer()->mapTo(row, shown.last()->geometry().topRight()).x(), 391);
        QVERIFY(shown.last()->showsLabel());
        QVERIFY(f.haptics.isEmpty()); // 138 px never reached the reveal width

        // A tap on a button closes the row, then runs the action.
        SwipeActionButton *star = shown.last();
        f.tap(star, star->rect().center());
        // Checked before settle: the action doesn't wait for the closing animation, which is still
        // running on the next line.
        QCOMPARE(f.log, QStringList{"star:swipe"});
        QVERIFY(row->isAnimating());
        f.settle();
        QVERIFY(!row->hasController());
        QCOMPARE(row->offset(), 0.0);
        QCOMPARE(ZelSwipeActions::openRow(), nullptr);
        QVERIFY(!row->listensToScroll());
        // Neither the drag nor the tap on the button reached the row's content as a click.
        QCOMPARE(contentOf(row)->taps, 0);
    }

    // A list builds many rows and opens few: a closed row makes no action
    // buttons and no shield; they appear when it first opens, under the
    // moving card, and stay for the next time.
    void closedRowsMakeNoButtons()
    {
        // The second row is never touched and shows that opening one row makes nothing in its
        // neighbour.
        Fixture f(2);
        for (ZelSwipeActions *row : f.rows)
            QVERIFY(row->findChildren<SwipeActionButton *>().isEmpty());
        f.open(f.rows[0]);
        QCOMPARE(ids(f.rows[0]->actionsLayer()->shownButtons()),
                 (QStringList{"more", "mute", "star"}));
        // Qt paints children in list order, so the layer has to come before the moved card, or the
        // buttons would cover it.
        const QObjectList order = f.rows[0]->children();
        QVERIFY(order.indexOf(f.rows[0]->actionsLayer()) < order.indexOf(f.rows[0]->movedRow()));
        QVERIFY(f.rows[0]->shield()->isVisible());
        QVERIFY(f.rows[1]->findChildren<SwipeActionButton *>().isEmpty());
        QVERIFY(!f.rows[1]->shield());
        f.rows[0]->close();
        f.settle();
        // Hidden but not deleted: both pointers still hold after closing, ready for the next
        // opening.
        QVERIFY(f.rows[0]->actionsLayer()->isHidden());
        QVERIFY(f.rows[0]->shield()->isHidden());
    }

    void aMouseClickOnAButtonRunsIt()
    {
        Fixture f(1);
        ZelSwipeActions *row = f.rows[0];
        // Opened by touch, since a mouse drag doesn't swipe; only the click on the button is the
        // mouse's.
        f.open(row);
        SwipeActionButton *mute = row->actionsLayer()->button(QStringLiteral("mute"));
        QTest::mouseClick(mute, Qt::LeftButton);
        QCOMPARE(f.log, QStringList{"mute:swipe"});
    }

    void releaseBelowHalfCloses()
    {
        Fixture f(1);
        ZelSwipeActions *row = f.rows[0];
        f.drag(row, 300, 188); // 100 of 232
        // The card moved by 188 - 288 = -100 px, short of the 116 px that make half of the strip,
        // so it goes back.
        f.settle();
        QVERIFY(!row->hasController());
        QCOMPARE(row->offset(), 0.0);
        QVERIFY(f.log.isEmpty());
    }

    void aFlingOpensFromAnyOffset()
    {
        Fixture f(1);
        ZelSwipeActions *row = f.rows[0];
        f.drag(row, 300, 260, 20); // 28 px in 20 ms: 1400 px/s
        f.settle();
        // 28 px is far below half of the strip, so the speed alone opened the row.
        QCOMPARE(row->offset(), -232.0);
    }

    void fullSwipeRunsTheFirstActionOfTheSide_data()
    {
        // "to" is where the finger ends. The start is worked out from it, and "expected" holds the
        // log entry, whose part before the colon is the action's id.
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<QString>("expected");
        QTest::newRow("towards the start: star") << -10 << false << "star:fullSwipe";
        QTest::newRow("towards the end: read") << 380 << false << "read:fullSwipe";
        // The finger goes left as in the first case, but in a right-to-left layout that uncovers
        // the leading side, so "read" runs and not "star".
        QTest::newRow("right to left, towards the end: read") << 0 << true << "read:fullSwipe";
    }
    void fullSwipeRunsTheFirstActionOfTheSide()
    {
        QFETCH(int, to);
        QFETCH(bool, rtl);
        QFETCH(QString, expected);
        Fixture f(1);
        ZelSwipeActions *row = f.rows[0];
        if (rtl)
            f.root()->setLayoutDirection(Qt::RightToLeft);
        // Starts on the far side to leave room: -10 starts at 300 and moves the card by -10 - 288
        // = -298, while 380 starts at 100 and moves it by 380 - 112 = 268.
        const int from = to < 200 ? 300 : 100;
        const int y = row->height() / 2;
        f.press(row, QPoint(from, y));
        f.move(row, QPoint(from + (to < from ? -12 : 12), y));
        f.move(row, QPoint(to, y));
        // While armed the strip shows the outermost action alone.
        QVERIFY(row->isArmed());
        QCOMPARE(row->actionsLayer()->shownButtons().size(), 1);
        QCOMPARE(row->actionsLayer()->shownButtons().first()->action().id,
                 expected.section(':', 0, 0));
        f.release(row, QPoint(to, y));
        // The release runs the action at once, before the settle below.
        QCOMPARE(f.log, QStringList{expected});
        // Comparing the whole list checks the order and also that neither haptic came twice.
        QCOMPARE(f.haptics,
                 (QList<ZelSwipeActions::Haptic>{ZelSwipeActions::Haptic::selectionClick,
                                                 ZelSwipeActions::Haptic::mediumImpact}));
        QVERIFY(!row->isArmed());
        f.settle();
        QVERIFY(!row->hasController());
    }

    void aMouseDragDoesNotSwipe()
    {
        Fixture f(1);
        ZelSwipeActions *row = f.rows[0];
        QWidget *content = row->child();
        QTest::mousePress(content, Qt::LeftButton, {}, QPoint(300, 30));
        // Goes 200 px in small steps, farther than the touch drag that opens a row, so it isn't a
        // short distance that keeps the row shut.
        for (int x = 290; x >= 100; x -= 10)
            QTest::mouseMove(content, QPoint(x, 30));
        QTest::mouseRelease(content, Qt::LeftButton, {}, QPoint(100, 30));
        QVERIFY(!row->hasController());
        QCOMPARE(row->offset(), 0.0);
        QVERIFY(f.log.isEmpty());
    }

    void aPenDragSwipes()
    {
        Fixture f(1);
        ZelSwipeActions *row = f.rows[0];
        // The pen is a local device, so it has to outlive the events sent below, which point to
        // it.
        QPointingDevice pen(QStringLiteral("test pen"), 4242, QInputDevice::DeviceType::Stylus,
                            QPointingDevice::PointerType::Pen,
                            QInputDevice::Capability::Position | QInputDevice::Capability::Pressure,
                            1, 3);
        QWidget *content = row->child();
        auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
            // The last argument is the set of buttons held after the event: left during press and
            // move, none on release. The button before it is the one that changed.
            QTabletEvent event(type, &pen, at, content->mapToGlobal(at), 0.5, 0, 0, 0, 0, 0,
                               Qt::NoModifier, Qt::LeftButton, buttons);
            QApplication::sendEvent(content, &event);
        };
        send(QEvent::TabletPress, QPointF(300, 30), Qt::LeftButton);
        send(QEvent::TabletMove, QPointF(288, 30), Qt::LeftButton);
        send(QEvent::TabletMove, QPointF(150, 30), Qt::LeftButton);
        // Same path as the touch drag, 300 to 288 to 150, and the same -138: the first 12 px are
        // spent on recognising the drag for a pen too.
        QCOMPARE(row->offset(), -138.0);
        send(QEvent::TabletRelease, QPointF(150, 30), Qt::NoButton);
        f.settle();
        QCOMPARE(row->offset(), -232.0);
    }

    void aRowWithoutActionsTakesNoDrags()
    {
        Fixture f(0);
        QStringList log;
        auto *row = f.window.add(makeSwipeRow(QStringLiteral("bare"), &log, {}, {}));
        // The row was added to a window already shown. Handling events lets the layout give it its
        // size, which drag needs to find the row's middle.
        QApplication::processEvents();
        f.drag(row, 300, 100);
        QVERIFY(!row->hasController());
        QCOMPARE(row->offset(), 0.0);
        // Its content still gets a touch tap (as a synthesized click).
        const int before = contentOf(row)->taps;
        QTest::touchEvent(f.root(), touchScreen()).press(0, QPoint(50, 30), row);
        QTest::touchEvent(f.root(), touchScreen()).release(0, QPoint(50, 30), row);
        QCOMPARE(contentOf(row)->taps, before + 1);
    }

    void onlyTrailingActionsKeepTheLeadingSideShut()
    {
        Fixture f(0);
        QStringList log;
        auto *row = f.window.add(makeSwipeRow(QStringLiteral("t"), &log, {}, trailingActions()));
        QApplication::processEvents();
        // With leading actions this would move the card by 300 - 112 = 188 px; without them it
        // must not move at all.
        f.drag(row, 100, 300);
        QCOMPARE(row->offset(), 0.0);
        QVERIFY(!row->hasController());
    }

    void draggingASecondRowClosesTheFirst()
    {
        Fixture f(2);
        ZelSwipeActions *first = f.rows[0];
        ZelSwipeActions *second = f.rows[1];
        f.open(first);
        QCOMPARE(ZelSwipeActions::openRow(), first);
        const int y = second->height() / 2;
        f.press(second, QPoint(300, y));
        f.move(second, QPoint(288, y));
        // The second row takes over as soon as its drag is recognised, after 12 px and long before
        // the release, and the first starts to close then.
        QCOMPARE(ZelSwipeActions::openRow(), second);
        QVERIFY(first->isAnimating());
        f.move(second, QPoint(150, y));
        f.release(second, QPoint(150, y));
        // One settle does for both rows, the first closing and the second opening, as they run on
        // the same clock.
        f.settle();
        QVERIFY(!first->hasController());
        QCOMPARE(first->offset(), 0.0);
        QVERIFY(second->isOpen());
    }

    void scrollingClosesAnOpenRow_data()
    {
        QTest::addColumn<bool>("smartList");
        QTest::newRow("scroll area") << false;
        QTest::newRow("paged list") << true;
    }
    void scrollingClosesAnOpenRow()
    {
        QFETCH(bool, smartList);
        // Starts without rows and hidden, because each branch fills the window in its own way and
        // then shows it.
        Fixture f(0, false);
        QStringList log;
        ZelSwipeActions *row = nullptr;
        // Hides how each kind of list scrolls, so the steps after the branches are the same for
        // both.
        std::function<void(int)> scrollTo;
        FakePages pages;
        pages.records = makeRecs(40, QDateTime(QDate(2026, 1, 10), QTime(20, 0)), 30);
        std::unique_ptr<SmartListController<Rec>> controller;
        if (smartList) {
            controller = std::make_unique<SmartListController<Rec>>(
                [&log](const Rec &r, const Rec *, const Rec *) { return makeSwipeRow(r.id, &log); },
                pages.loader(), [](const Rec &r) { return r.at; }, SmartListType::events);
            SmartList::Options options;
            options.dayHeaders = false;
            auto *list = f.window.add(new SmartList(controller.get(), options));
            f.window.show();
            // Loads page after page until the controller reports the end, so that no later load
            // changes the list while the row is open.
            while (controller->state() != SmartListState::finish)
                QCoro::waitFor(controller->loadMore());
            QApplication::processEvents();
            row = qobject_cast<ZelSwipeActions *>(list->rowFor(QStringLiteral("r0"))->child());
            scrollTo = [&](int y) { controller->scrollController()->jumpTo(y); };
        } else {
            auto *area = f.window.add(new QScrollArea);
            auto *column = new QWidget;
            auto *layout = new QVBoxLayout(column);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            // Enough rows to make the column taller than the 300 px window, or there would be
            // nothing to scroll.
            for (int i = 0; i < 20; ++i)
                layout->addWidget(makeSwipeRow(QStringLiteral("s%1").arg(i), &log));
            area->setWidgetResizable(true);
            area->setWidget(column);
            f.window.show();
            row = column->findChild<ZelSwipeActions *>(QStringLiteral("row-s0"));
            scrollTo = [area](int y) { area->verticalScrollBar()->setValue(y); };
        }
        QVERIFY(row);
        QApplication::processEvents();
        f.drag(row, 300, 150);
        f.settle();
        QVERIFY(row->isOpen());
        QVERIFY(row->listensToScroll());
        // Scrolls by program, not by finger: the row has to react to the scroll position itself.
        scrollTo(20);
        QVERIFY(row->isAnimating());
        f.settle();
        QVERIFY(!row->hasController());
        QVERIFY(!row->listensToScroll());
        // Closing by scroll runs no action.
        QVERIFY(log.isEmpty());
    }

    void aTapOnAnOpenRowClosesItWithoutReachingTheContent()
    {
        Fixture f(1);
        ZelSwipeActions *row = f.rows[0];
        // At rest a touch tap reaches the content.
        f.tap(row, QPoint(100, 30));
        QCOMPARE(contentOf(row)->taps, 1);

        // The count stays at 1 from here on; the taps on the open row are spent on closing it.
        f.open(row);
        f.tap(row, QPoint(100, 30)); // on the moved card, left of the buttons
        QVERIFY(row->isAnimating());
        f.settle();
        QVERIFY(!row->hasController());
        QCOMPARE(contentOf(row)->taps, 1);

        // The same with a mouse click, which lands on the shield.
        f.open(row);
        QCOMPARE(row->childAt(QPoint(100, 30)), row->shield());
        // Sent to the window and not to a widget, so Qt picks the target itself and finds whatever
        // lies on top.
        QTest::mouseClick(f.root()->windowHandle(), Qt::LeftButton, {},
                          row->mapTo(f.root(), QPoint(100, 30)));
        f.settle();
        QVERIFY(!row->hasController());
        QCOMPARE(contentOf(row)->taps, 1);
        QVERIFY(f.log.isEmpty());
    }

    void aLongTouchOpensTheMenu()
    {
        Fixture f(1);
        ZelSwipeActions *row = f.rows[0];
        f.press(row, QPoint(100, 30));
        // Exactly the long press time is enough; the finger is still down when the menu comes up.
        f.clock.advance(ZelSwipeActions::kLongPressMs);
        QVERIFY(RowMenuPopup::current());
        f.release(row, QPoint(100, 30));
        // The release that ends a long press must not count as a tap on the content.
        QCOMPARE(contentOf(row)->taps, 0);
        // Closed by hand, so the popup isn't still the current one when the next test looks for
        // it.
        RowMenuPopup::current()->close();
    }

    void reducedMotionJumps()
    {
        Fixture f(1);
        // Switched off after the Fixture is built; its destructor turns animations on again for
        // the other tests.
        ZelPlatformSettings::instance().setDisableAnimations(true);
        ZelSwipeActions *row = f.rows[0];
        f.drag(row, 300, 150);
        QVERIFY(!row->isAnimating());
        // No settle is called here: the row is at its final place as soon as the finger lifts.
        QCOMPARE(row->offset(), -232.0);
        QVERIFY(row->shield()->isVisible());
        row->close();
        QVERIFY(!row->hasController());
    }

    void aRowCaughtInFlightFollowsTheFinger()
    {
        Fixture f(1);
        ZelSwipeActions *row = f.rows[0];
        f.drag(row, 300, 150);
        // 50 ms into the settle the card is somewhere between the release point, -138, and the
        // end, -232.
        f.clock.advance(50);
        const double inFlight = row->offset();
        QVERIFY(inFlight < -138 && inFlight > -232);
        const int y = row->height() / 2;
        f.press(row, QPoint(100, y));
        // The 12 px that get the drag recognised stop the animation but don't move the card, so it
        // doesn't jump when caught.
        f.move(row, QPoint(88, y));
        QVERIFY(!row->isAnimating());
        QCOMPARE(row->offset(), inFlight);
        f.move(row, QPoint(78, y));
        // From here the card follows one to one: 88 to 78 is 10 px more on top of where it was
        // caught.
        QCOMPARE(row->offset(), inFlight - 10);
        f.release(row, QPoint(78, y));
        f.settle();
        // Caught beyond -138 and pulled 10 px further, the card is past half, so the release opens
        // it.
        QCOMPARE(row->offset(), -232.0);
    }

    void theKeyboardReachesEveryAction()
    {
        Fixture f(1);
        ZelSwipeActions *row = f.rows[0];
        row->setFocus();
        QTest::keyClick(row, Qt::Key_F10, Qt::ShiftModifier);
        RowMenuPopup *menu = RowMenuPopup::current();
        QVERIFY(menu);
        // The menu lists the leading side first and then the trailing side from the edge inwards,
        // so "Star" comes before "More", the other way round from the strip on screen.
        QCOMPARE(menu->titles(), (QStringList{"Mark as read", "Star", "Mute", "More"}));
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        // Two steps down from "Mark as read" land on "Mute", which Return then runs.
        QTest::keyClick(menu, Qt::Key_Return);
        // Polled, as the action may run only after the menu has closed.
        QTRY_COMPARE(f.log, QStringList{"mute:menu"});
        QCOMPARE(row->offset(), 0.0);

        // Escape closes an open row.
        f.open(row);
        row->setFocus();
        QTest::keyClick(row, Qt::Key_Escape);
        f.settle();
        QVERIFY(!row->hasController());
    }

    void aSecondaryClickOpensTheMenu()
    {
        Fixture f(1);
        ZelSwipeActions *row = f.rows[0];
        // Sent to the window, so the click takes the same way as a real one and the row has to
        // turn it into a menu request.
        QTest::mouseClick(f.root()->windowHandle(), Qt::RightButton, {},
                          row->mapTo(f.root(), QPoint(100, 30)));
        QTRY_VERIFY(RowMenuPopup::current());
        QVERIFY(RowMenuPopup::current()->trigger(QStringLiteral("More")));
        QTRY_COMPARE(f.log, QStringList{"more:menu"});
    }

    void screenReadersGetEveryAction()
    {
        Fixture f(1);
        ZelSwipeActions *row = f.rows[0];
        row->setAccessibleName(QStringLiteral("Row zero"));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(row);
        QVERIFY(iface && iface->actionInterface());
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Row zero"));
        QCOMPARE(iface->childCount(), 0); // one element while closed
        QCOMPARE(iface->actionInterface()->actionNames(),
                 (QStringList{"Mark as read", "Star", "Mute", "More"}));
        iface->actionInterface()->doAction(QStringLiteral("Star"));
        // The third kind of trigger: the action ran directly and, as the next line shows, without
        // opening the row.
        QCOMPARE(f.log, QStringList{"star:a11y"});
        QVERIFY(!row->hasController());

        f.open(row);
        QCOMPARE(iface->childCount(), 3);
        // The children follow the order on screen, more, mute, star, so index 2 is the button
        // nearest the edge.
        QAccessibleInterface *child = iface->child(2);
        QCOMPARE(child->role(), QAccessible::Button);
        QCOMPARE(child->text(QAccessible::Name), QStringLiteral("Star"));
        // Looking the child up must give back the index it was fetched with.
        QCOMPARE(iface->indexOfChild(child), 2);
    }

    void buttonLabelsNeedRoom_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("label");
        // High enough but 1 px too narrow; the other two rows are wide enough and differ by 1 px
        // in height. The label needs at least 56 by 52.
        QTest::newRow("55 wide") << QSize(55, 60) << false;
        QTest::newRow("56 x 52") << QSize(56, 52) << true;
        QTest::newRow("56 x 51") << QSize(56, 51) << false;
    }
    void buttonLabelsNeedRoom()
    {
        QFETCH(QSize, size);
        QFETCH(bool, label);
        // The button stands alone, without a row or a window, since showsLabel has to follow from
        // its size.
        SwipeActionButton button(trailingActions().first(), 12);
        button.resize(size);
        QCOMPARE(button.showsLabel(), label);
        QCOMPARE(button.objectName(), QStringLiteral("swipe-action-star"));
        // The spoken name stays in all three cases, also where the label isn't drawn.
        QCOMPARE(button.accessibleName(), QStringLiteral("Star"));
    }

    // The picture of an open row: the card moved aside over its buttons.
    void openRowScreenshot()
    {
        Fixture f(2);
        ZelSwipeActions *row = f.rows[0];
        f.open(row);
        const QImage shot = f.root()->grab().toImage();
        // The name is fixed, so each run overwrites the picture of the one before.
        const QString path = QDir::temp().filePath(QStringLiteral("swipe_open_row.png"));
        QVERIFY(shot.save(path));
        qInfo() << "open row picture:" << path;
        // The picture is in device pixels and the widgets in logical ones, so each position is
        // multiplied by this before a pixel is read.
        const qreal dpr = shot.devicePixelRatio();
        SwipeActionButton *star = row->actionsLayer()->button(QStringLiteral("star"));
        // A point near the button's top edge, where nothing but the fill should be drawn.
        const QPoint corner = star->mapTo(f.root(), QPoint(12, 6));
        QCOMPARE(shot.pixelColor(corner * dpr), ZelColors::light().warning.fill.q());
        SwipeActionButton *more = row->actionsLayer()->button(QStringLiteral("more"));
        const QPoint moreCorner = more->mapTo(f.root(), QPoint(12, 6));
        QCOMPARE(shot.pixelColor(moreCorner * dpr), ZelColors::light().neutral.fill.q());
        // Each button draws its icon in the palette's onFill colour.
        for (auto *button : row->actionsLayer()->shownButtons()) {
            // A box 20 px wide, centred, over the upper half of the button plus 2 px. The label is
            // kept out so that its text can't be taken for the icon.
            const QRect icon(button->mapTo(f.root(), QPoint((button->width() - 20) / 2, 0)),
                             QSize(20, button->height() / 2 + 2)); // above the label
            const QColor ink = button->action().palette.onFill.q();
            bool found = false;
            for (int x = icon.left(); x <= icon.right() && !found; ++x)
                for (int y = icon.top(); y <= icon.bottom() && !found; ++y)
                    found = shot.pixelColor(QPoint(x, y) * dpr) == ink;
            QVERIFY2(found, qPrintable(button->action().id));
        }
    }
};

// The application has to exist before the test object and its widgets. The returned value is 0
// only if the run had no failures.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstSwipeGestures test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_swipe_gestures.moc"
