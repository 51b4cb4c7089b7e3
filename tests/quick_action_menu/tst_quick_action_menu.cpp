// The overlay host, its anchors and the overlay itself, offscreen with real
// clicks and keys: registration, lifting, layout, flight, scrolling, closing.

#include "flying_anchor_animation.h"
#include "measure_size.h"
#include "menu_animation_controller.h"
#include "menu_background_overlay.h"
#include "overlay_menu_widget.h"
#include "quick_action_anchor.h"
#include "quick_action_menu.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace qam;

namespace {
using Status = MenuAnimationController::Status;

// A 400 x 800 window whose page holds one anchored row at (20, 300), 200 x 60.
struct Page
{
    // The host is parented to the window and gets its geometry by hand, since there is no layout
    // here. It sits at the origin, so a row rectangle given in page coordinates can be compared
    // directly with overlay coordinates later.
    explicit Page(QRect rowRect = QRect(20, 300, 200, 60), QSize size = QSize(400, 800))
        : window(std::make_unique<QWidget>())
    {
        page = new QWidget;
        row = new QLabel(QStringLiteral("Row text"));
        anchor = new QuickActionAnchor(QStringLiteral("row"), row, page);
        anchor->setGeometry(rowRect);
        host = new QuickActionMenu(page, window.get());
        host->setGeometry(QRect(QPoint(), size));
        window->resize(size);
    }
    // Returns false if the window is never exposed or no anchor turns up under "row" before the
    // wait runs out. Tests call it inside QVERIFY, because showMenu() finds nothing to lift until
    // the anchor is registered.
    bool show()
    {
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        // Key events sent to the window end up at the focus widget, and there is one only in an
        // active window; the escape and back key rows depend on this.
        window->activateWindow();
        // Registration waits for the anchor's first frame.
        return QTest::qWaitFor(
            [&] { return state()->anchorFor(QStringLiteral("row")).has_value(); });
    }
    // Asks the host on every call, so it must not be used once a test has deleted the host.
    QuickActionMenuState *state() const { return host->state(); }
    // Null until the window has been shown. Clicks and keys sent through this handle pass Qt's own
    // hit testing and focus handling, so the overlay must really be in front to receive them.
    QWindow *handle() const { return window->windowHandle(); }

    // The only owning pointer here. The others point at widgets inside this window's tree and
    // dangle as soon as a test deletes one of them.
    std::unique_ptr<QWidget> window;
    QuickActionMenu *host;
    QWidget *page;
    QLabel *row;
    QuickActionAnchor *anchor;
};

// Gives a menu view a size the layout cannot change, so the expected rectangles can be worked out
// by hand. The view has no parent; whoever receives it takes it over, as showMenu() does even when
// it shows nothing.
QWidget *fixedView(QSize size, QWidget *view = nullptr)
{
    if (!view)
        view = new QWidget;
    view->setFixedSize(size);
    return view;
}

// A null overlay fails at once instead of being dereferenced. Only the bottom menu and the flight
// are watched, because a menu shown without a top view has no top animation to wait for.
bool waitShown(OverlayMenuWidget *overlay)
{
    return overlay && QTest::qWaitFor([&] {
               return overlay->bottomMenuScaleController()->status() == Status::completed &&
                      overlay->anchorFlyAnimationController()->status() == Status::completed;
           });
}

// The state and the anchor are waited for separately, as the content may return to the page later
// than the flag drops. It reads both the host's state and the anchor, so neither may have been
// deleted.
bool waitClosed(Page &p)
{
    return QTest::qWaitFor([&] { return !p.state()->isMenuDisplayed(); }) &&
           QTest::qWaitFor([&] { return !p.anchor->isExtracted(); });
}
} // namespace

class TstQuickActionMenu : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The switch is static and so shared by the whole process. With it off, a menu settles without
    // a test having to move the clock; the flight test turns it on again for itself.
    void init() { MenuAnimationController::setAnimationsEnabled(false); }
    // Qt Test calls this after every test function, failed ones included. Without it, the flight
    // test's clock would stay installed with a reference to a local variable that is gone.
    void cleanup()
    {
        MenuAnimationController::setAnimationsEnabled(true);
        MenuAnimationController::setClock({});
    }

    void hostLookup();
    void registrationLaterWinsAndTagChange();
    void showUnknownTagShowsNothing();
    void liftsAnchorAndLaysOutMenus();
    void hideMenuPutsTheAnchorBack();
    void closesOnEscapeBackgroundAndMenuArea_data();
    void closesOnEscapeBackgroundAndMenuArea();
    void tapOnAnEntryIsItsOwn();
    void withoutTopMenuWaitsOnlyForTheBottom();
    void scrollModeKeepsTheBottomMenuPinned();
    void flightRunsFromThePageToTheSlot();
    void anchorDisposedWhileShown();
    void secondMenuReplacesTheFirst();
    void hostDisposedWhileShown();
    void unmeasurableAnchorStaysInPage();
    void measureSizeReportsEachSizeOnce();
};

void TstQuickActionMenu::hostLookup()
{
    QWidget orphan;
    auto *child = new QWidget(&orphan);
    // of() throws when no ancestor is a host, while maybeOf() below returns null for the same
    // widget. QFAIL is reached only if nothing was thrown.
    try {
        QuickActionMenu::of(child);
        QFAIL("no host: the lookup must raise");
    } catch (const QuickActionMenuError &error) {
        QCOMPARE(error.summary(), QStringLiteral("QuickActionMenu.of() called with a context that "
                                                 "does not contain a QuickActionMenu."));
        QVERIFY(error.hint().contains(QStringLiteral("\nOr QuickActionMenu is not in the widget "
                                                     "tree.")));
    }

    // This page is never shown: the lookup needs just the parent chain, from the row through its
    // anchor and page to the host.
    Page p;
    QCOMPARE(QuickActionMenu::of(p.row), p.state());
    QCOMPARE(QuickActionMenuProvider::maybeOf(p.row), p.state());
    QVERIFY(!QuickActionMenuProvider::maybeOf(child));

    // A provider tells its dependants only of a different state.
    QuickActionMenuProvider a(p.state(), nullptr), b(p.state(), nullptr), c(nullptr, nullptr);
    QVERIFY(!b.updateShouldNotify(a));
    QVERIFY(c.updateShouldNotify(a));

    // An anchor without a host logs and stays unregistered.
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression("^QuickActionAnchor: Failed to register with "
                                            "QuickActionMenu: QuickActionMenu.of\\(\\)"));
    QWidget lonely;
    auto *anchor = new QuickActionAnchor(QStringLiteral("x"), new QLabel("x"), &lonely);
    lonely.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lonely));
    // Runs the event loop once, so that a registration attempt put off until the first frame has
    // had its chance before the host is checked.
    QTest::qWait(0);
    QVERIFY(!anchor->host());
}

void TstQuickActionMenu::registrationLaterWinsAndTagChange()
{
    Page p;
    auto *second = new QuickActionAnchor(QStringLiteral("row"), new QLabel("second"), p.page);
    second->setGeometry(20, 500, 200, 60);
    QVERIFY(p.show());
    // show() is satisfied by either anchor under "row", so the second one's own registration is
    // awaited here.
    QTRY_VERIFY(second->host());
    // Both registered under "row": the later one is kept.
    QCOMPARE(p.state()->anchorFor(QStringLiteral("row"))->key.data(), second->content());

    second->setTag(QStringLiteral("other"));
    // Renaming removes the old entry as well as adding the new one. The first anchor lost "row"
    // when the second took it and does not get it back, so the tag is now empty.
    QVERIFY(!p.state()->anchorFor(QStringLiteral("row")));
    QCOMPARE(p.state()->anchorFor(QStringLiteral("other"))->key.data(), second->content());

    delete second;
    QVERIFY(!p.state()->anchorFor(QStringLiteral("other")));
}

void TstQuickActionMenu::showUnknownTagShowsNothing()
{
    Page p;
    QVERIFY(p.show());
    QPointer<QWidget> bottom = fixedView(QSize(216, 180));
    QTest::ignoreMessage(QtDebugMsg, "QuickActionMenu: No anchor found for tag: nope");
    p.state()->showMenu(bottom, QMarginsF(), QStringLiteral("nope"));
    QVERIFY(!p.state()->isMenuDisplayed());
    QVERIFY(!p.state()->currentOverlay());
    QTRY_VERIFY(!bottom); // the view handed over is not leaked
}

void TstQuickActionMenu::liftsAnchorAndLaysOutMenus()
{
    Page p;
    QVERIFY(p.show());
    QSignalSpy displayed(p.state(), &QuickActionMenuState::menuDisplayedChanged);
    p.state()->showMenu(fixedView(QSize(216, 180)), QMarginsF(0, 24, 0, 0), QStringLiteral("row"),
                        fixedView(QSize(400, 52)));
    QVERIFY(p.state()->isMenuDisplayed());
    QCOMPARE(displayed.count(), 1);
    OverlayMenuWidget *overlay = p.state()->currentOverlay();
    QVERIFY(waitShown(overlay));

    QCOMPARE(overlay->geometry(), p.window->rect());
    QCOMPARE(*overlay->anchorRect(), QRectF(20, 300, 200, 60));
    const MenuPositionResult r = *overlay->layoutResult();
    // The area is as wide as the widest part, 400, and 52 + 60 + 180 = 292 high. It starts at 300
    // - 52 = 248, which keeps the row at its height on the page. The 24 of top padding changes
    // nothing, as 248 is already below it.
    QCOMPARE(r.menuRect, QRectF(0, 248, 400, 292));
    QCOMPARE(r.anchorOffset, QPointF(100, 52));
    QCOMPARE(*overlay->slotRect(OverlaySlot::top), QRectF(0, 248, 400, 52));
    QCOMPARE(*overlay->slotRect(OverlaySlot::anchor), QRectF(100, 300, 200, 60));
    // Each part is centred in the 400: the row at (400 - 200) / 2 = 100, this menu at (400 - 216)
    // / 2 = 92. It starts right under the row, at 300 + 60 = 360.
    QCOMPARE(*overlay->slotRect(OverlaySlot::bottom), QRectF(92, 360, 216, 180));

    // The row lives in the overlay now; the page keeps its room.
    QVERIFY(p.anchor->isExtracted());
    QCOMPARE(*p.anchor->placeholderSize(), QSizeF(200, 60));
    QCOMPARE(p.anchor->geometry(), QRect(20, 300, 200, 60));
    QVERIFY(p.row->parentWidget() != p.anchor);
    QVERIFY(p.row->isVisible());
    QCOMPARE(p.row->mapTo(p.window.get(), QPoint()), QPoint(100, 300));
    // The copy and the slot take turns: once the flight has landed, the copy is hidden and the
    // real row is seen in its slot.
    QVERIFY(!overlay->isFlyingCopyVisible());
    QVERIFY(!overlay->isAnchorSlotHidden());
    QVERIFY(overlay->background()->hasBackdrop());
}

void TstQuickActionMenu::hideMenuPutsTheAnchorBack()
{
    Page p;
    QVERIFY(p.show());
    p.state()->showMenu(fixedView(QSize(216, 180)), QMarginsF(), QStringLiteral("row"));
    QPointer<OverlayMenuWidget> overlay = p.state()->currentOverlay();
    QVERIFY(waitShown(overlay));

    // Spins the event loop until the task is done. The checks that follow do not wait, so the row
    // must be back in its anchor when the task finishes; only the overlay's deletion may come
    // later.
    QCoro::waitFor(p.state()->hideMenu());
    QVERIFY(!p.state()->isMenuDisplayed());
    QVERIFY(!p.anchor->isExtracted());
    QCOMPARE(p.row->parentWidget(), p.anchor);
    QVERIFY(p.row->isVisible());
    // While lifted, the anchor holds the row's room. This checks that no size limit stays behind
    // that would keep it from growing with its page.
    QCOMPARE(p.anchor->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QTRY_VERIFY(!overlay);
    // Nothing shown: done at once.
    QCoro::waitFor(p.state()->hideMenu());
}

void TstQuickActionMenu::closesOnEscapeBackgroundAndMenuArea_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("escape") << "escape";
    QTest::newRow("back key") << "back";
    QTest::newRow("tap on the background") << "background";
    QTest::newRow("tap on the menu area beside the menus") << "area";
    QTest::newRow("mouse back button") << "backbutton";
}

void TstQuickActionMenu::closesOnEscapeBackgroundAndMenuArea()
{
    QFETCH(QString, how);
    Page p;
    QVERIFY(p.show());
    p.state()->showMenu(fixedView(QSize(216, 180)), QMarginsF(), QStringLiteral("row"));
    OverlayMenuWidget *overlay = p.state()->currentOverlay();
    QVERIFY(waitShown(overlay));
    QSignalSpy dismissed(overlay, &OverlayMenuWidget::dismissed);

    // The last branch takes every name not matched before it, so a new data row needs its own
    // branch or it will silently test the mouse back button.
    if (how == "escape" || how == "back") {
        QTRY_VERIFY(QApplication::focusWidget());
        QTest::keyClick(p.handle(), how == "escape" ? Qt::Key_Escape : Qt::Key_Back);
    } else if (how == "background") {
        // The menu area starts at the row's top, 300, so this point lies well above it, on the
        // background.
        QTest::mouseClick(p.handle(), Qt::LeftButton, {}, QPoint(10, 10));
    } else if (how == "area") {
        // Inside the menu area, left of the 216-wide menu (the area is the
        // anchor's 200 wide only where the anchor is).
        const QRectF area = overlay->layoutResult()->menuRect;
        QTest::mouseClick(p.handle(), Qt::LeftButton, {},
                          QPoint(int(area.left()) + 2, int(area.bottom()) - 2));
    } else {
        QTest::mouseClick(p.handle(), Qt::BackButton, {}, QPoint(10, 10));
    }
    QVERIFY(waitClosed(p));
    QCOMPARE(dismissed.count(), 1);
    QCOMPARE(p.row->parentWidget(), p.anchor);
}

void TstQuickActionMenu::tapOnAnEntryIsItsOwn()
{
    Page p;
    QVERIFY(p.show());
    auto *button = new QPushButton(QStringLiteral("Entry"));
    QSignalSpy clicked(button, &QPushButton::clicked);
    p.state()->showMenu(fixedView(QSize(216, 180), button), QMarginsF(), QStringLiteral("row"));
    OverlayMenuWidget *overlay = p.state()->currentOverlay();
    QVERIFY(waitShown(overlay));
    const QRectF bottom = *overlay->slotRect(OverlaySlot::bottom);
    QTest::mouseClick(p.handle(), Qt::LeftButton, {}, bottom.center().toPoint());
    QCOMPARE(clicked.count(), 1);
    // A dismissal could be queued rather than immediate. Letting the events run first keeps the
    // two checks below from passing too early.
    QTest::qWait(0);
    QVERIFY(p.state()->isMenuDisplayed());
    QVERIFY(!overlay->isDismissing());
}

void TstQuickActionMenu::withoutTopMenuWaitsOnlyForTheBottom()
{
    Page p;
    QVERIFY(p.show());
    p.state()->showMenu(fixedView(QSize(216, 180)), QMarginsF(), QStringLiteral("row"));
    OverlayMenuWidget *overlay = p.state()->currentOverlay();
    QVERIFY(waitShown(overlay));
    QVERIFY(!overlay->topMenuSize());
    QCOMPARE(overlay->layoutResult()->anchorOffset.y(), 0.0);
    QVERIFY(!overlay->slotRect(OverlaySlot::top));
    // The anchor starts the content: the menu area begins at the anchor's top.
    QCOMPARE(overlay->layoutResult()->menuRect.top(), 300.0);
}

void TstQuickActionMenu::scrollModeKeepsTheBottomMenuPinned()
{
    // Too tall to fit: 24 + 52 + 700 + 180 + 8 = 964 against a window of 800, which forces scroll
    // mode.
    Page p(QRect(0, 40, 400, 700));
    QVERIFY(p.show());
    p.state()->showMenu(fixedView(QSize(216, 180)), QMarginsF(0, 24, 0, 8), QStringLiteral("row"),
                        fixedView(QSize(400, 52)));
    OverlayMenuWidget *overlay = p.state()->currentOverlay();
    QVERIFY(waitShown(overlay));
    QVERIFY(overlay->layoutResult()->scrollMode);
    QCOMPARE(overlay->layoutResult()->menuRect, QRectF(0, 0, 400, 800));
    // Pinned to the lower edge above the 8 of padding, so its top is 800 - 8 - 180 = 612, over the
    // row's lower part.
    const QRectF pinned(92, 800 - 8 - 180, 216, 180);
    QCOMPARE(*overlay->slotRect(OverlaySlot::bottom), pinned);
    QCOMPARE(*overlay->slotRect(OverlaySlot::anchor), QRectF(0, 24 + 52, 400, 700));

    overlay->menuArea()->verticalScrollBar()->setValue(100);
    QCOMPARE(overlay->scrollOffset(), 100.0);
    // The content moved up by 100; the menu stayed where it was on screen.
    QCOMPARE(*overlay->slotRect(OverlaySlot::bottom), pinned);
    QCOMPARE(*overlay->slotRect(OverlaySlot::anchor), QRectF(0, 24 + 52 - 100, 400, 700));
}

void TstQuickActionMenu::flightRunsFromThePageToTheSlot()
{
    // Declared before the page, so it outlives the widgets whose controllers read it through the
    // clock. Time moves only when the test adds to it.
    qint64 now = 1000;
    MenuAnimationController::setClock([&] { return now; });
    MenuAnimationController::setAnimationsEnabled(true);
    Page p;
    QVERIFY(p.show());
    p.state()->showMenu(fixedView(QSize(216, 180)), QMarginsF(0, 24, 0, 0), QStringLiteral("row"),
                        fixedView(QSize(400, 52)));
    OverlayMenuWidget *overlay = p.state()->currentOverlay();
    QTRY_COMPARE(overlay->anchorFlyAnimationController()->status(), Status::forward);
    // In flight only the flying copy is seen.
    QVERIFY(overlay->isFlyingCopyVisible());
    QVERIFY(overlay->isAnchorSlotHidden());
    QCOMPARE(overlay->flyingCopy()->topLeft(), QPointF(20, 300));

    now += 100;
    // Each controller reads the clock when ticked, so all four are ticked by hand after every step
    // of the time.
    for (auto *c : {overlay->overlayVisibilityController(), overlay->anchorFlyAnimationController(),
                    overlay->topMenuScaleController(), overlay->bottomMenuScaleController()})
        c->tick();
    // Half way after 100, so a full run takes 200. The position below is only bounded between 20
    // and 100, which leaves the flight free to follow a curve.
    QCOMPARE(overlay->overlayVisibilityController()->value(), 0.5);
    const QPointF mid = overlay->flyingCopy()->topLeft();
    QVERIFY2(mid.x() > 20 && mid.x() < 100, qPrintable(QString::number(mid.x())));
    QCOMPARE(mid.y(), 300.0); // the copy's slot is at the same height

    now += 100;
    for (auto *c : {overlay->overlayVisibilityController(), overlay->anchorFlyAnimationController(),
                    overlay->topMenuScaleController(), overlay->bottomMenuScaleController()})
        c->tick();
    QCOMPARE(overlay->flyingCopy()->topLeft(), QPointF(100, 300));
    QVERIFY(!overlay->isFlyingCopyVisible());
    QVERIFY(!overlay->isAnchorSlotHidden());

    // Playing out: the copy flies back and the overlay goes once all four are back.
    QSignalSpy dismissed(overlay, &OverlayMenuWidget::dismissed);
    overlay->dismiss();
    QVERIFY(overlay->isFlyingCopyVisible());
    // One full run back. The four pointers are collected before the loop, so the overlay must
    // survive until the last tick has returned, even though that tick completes the dismissal.
    now += 200;
    for (auto *c : {overlay->overlayVisibilityController(), overlay->anchorFlyAnimationController(),
                    overlay->topMenuScaleController(), overlay->bottomMenuScaleController()})
        c->tick();
    QCOMPARE(dismissed.count(), 1);
    QVERIFY(waitClosed(p));
}

void TstQuickActionMenu::anchorDisposedWhileShown()
{
    Page p;
    QVERIFY(p.show());
    p.state()->showMenu(fixedView(QSize(216, 180)), QMarginsF(), QStringLiteral("row"));
    QPointer<OverlayMenuWidget> overlay = p.state()->currentOverlay();
    QVERIFY(waitShown(overlay));
    QPointer<QLabel> row = p.row;
    delete p.anchor;
    // Cleared because the anchor is gone; waitClosed() would dereference it, so hideMenu() is
    // awaited directly below.
    p.anchor = nullptr;
    QVERIFY(!row); // the anchor's content goes with it, even from the overlay
    QVERIFY(!p.state()->anchorFor(QStringLiteral("row")));
    QCoro::waitFor(p.state()->hideMenu());
    QVERIFY(!p.state()->isMenuDisplayed());
    QTRY_VERIFY(!overlay);
}

void TstQuickActionMenu::secondMenuReplacesTheFirst()
{
    Page p;
    auto *other = new QuickActionAnchor(QStringLiteral("other"), new QLabel("other"), p.page);
    other->setGeometry(20, 500, 200, 60);
    QVERIFY(p.show());
    QTRY_VERIFY(other->host());
    p.state()->showMenu(fixedView(QSize(216, 180)), QMarginsF(), QStringLiteral("row"));
    QPointer<OverlayMenuWidget> first = p.state()->currentOverlay();
    QVERIFY(waitShown(first));

    p.state()->showMenu(fixedView(QSize(216, 180)), QMarginsF(), QStringLiteral("other"));
    OverlayMenuWidget *second = p.state()->currentOverlay();
    QVERIFY(second != first);
    // Replacing does not delete the first overlay on the spot: for a while both exist, and the
    // first is closing.
    QVERIFY(first->isDismissing());
    QVERIFY(waitShown(second));
    QTRY_VERIFY(!first);
    // The first anchor is back in its page; the second is lifted and shown.
    QTRY_VERIFY(!p.anchor->isExtracted());
    QCOMPARE(p.row->parentWidget(), p.anchor);
    // The first menu's closing ends after the second has opened. It must not put back the second
    // anchor, nor clear the displayed flag or the tag, which now belong to the second menu.
    QVERIFY(other->isExtracted());
    QVERIFY(p.state()->isMenuDisplayed());
    QCOMPARE(p.state()->currentTag(), QStringLiteral("other"));
}

void TstQuickActionMenu::hostDisposedWhileShown()
{
    Page p;
    QVERIFY(p.show());
    p.state()->showMenu(fixedView(QSize(216, 180)), QMarginsF(), QStringLiteral("row"));
    QPointer<OverlayMenuWidget> overlay = p.state()->currentOverlay();
    QVERIFY(waitShown(overlay));
    // From here p.host and p.state() are dangling, so only the guarded overlay pointer is looked
    // at.
    delete p.host;
    QTRY_VERIFY(!overlay);
}

void TstQuickActionMenu::unmeasurableAnchorStaysInPage()
{
    Page p;
    QVERIFY(p.show());
    // Hidden after registration, so the row has no size to offer. The anchor then refuses to lift
    // it, as it could not tell how much room to keep in the page.
    p.row->hide();
    QTest::ignoreMessage(QtDebugMsg, "QuickActionAnchor: Could not get size from RenderBox");
    p.anchor->onExtractedChanged(true);
    QVERIFY(!p.anchor->isExtracted());
    QVERIFY(!p.anchor->placeholderSize());
}

void TstQuickActionMenu::measureSizeReportsEachSizeOnce()
{
    QWidget window;
    auto *child = fixedView(QSize(100, 40));
    QList<QSizeF> reports;
    auto *measure = new MeasureSize(
        child, [&](QSizeF s) { reports << s; }, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(reports, QList<QSizeF>{QSizeF(100, 40)});
    measure->measure();
    // Asks for a repaint without a change in size, which the wait below lets happen; neither this
    // nor the direct call may add a report.
    measure->update();
    QTest::qWait(0);
    QCOMPARE(reports.size(), 1); // the same size again: no report
    child->setFixedSize(120, 50);
    QTRY_COMPARE(reports.size(), 2);
    QCOMPARE(reports.last(), QSizeF(120, 50));
}

QTEST_MAIN(TstQuickActionMenu)
#include "tst_quick_action_menu.moc"
