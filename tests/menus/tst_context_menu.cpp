// The context menu and the emoji reaction bar, offscreen with real clicks and
// keys: opening on a secondary click or the menu key, choosing, closing,
// reacting, quoting, dividers, icons, right-to-left and accessibility.

#include "../widgets/view_fixture.h"

#include "context_menu.h"
#include "context_menu_box.h"
#include "emoji_reaction_bar.h"
#include "menu_animation_controller.h"
#include "overlay_menu_widget.h"
#include "quick_action_anchor.h"
#include "quick_action_menu.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>

using namespace zel;

namespace {
using Status = qam::MenuAnimationController::Status;

// A themed 400 x 800 window with one page: 300 px of room, then a row of
// 400 x 60 wrapped in a context menu.
struct MenuPage
{
    // Builds the page, its column, the row with its label, the menu around the row and finally the
    // host around the page. Nothing is shown yet, so a test can still set react or quote callbacks
    // on the menu before calling show().
    explicit MenuPage(QList<Menu> entries, Qt::LayoutDirection direction = Qt::LeftToRight)
        : window(ZelBrightness::light, QSize(400, 800))
    {
        window.root->setLayoutDirection(direction);
        // Zero margins here and on the column let page coordinates match window coordinates, so
        // the row lies at exactly (0, 300, 400, 60), the rectangle the tests compare with and aim
        // their clicks at.
        window.layout->setContentsMargins(0, 0, 0, 0);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->addSpacing(300);
        row = new QWidget;
        row->setFixedHeight(60);
        auto *rowLayout = new QHBoxLayout(row);
        label = zelMakeLabel(QStringLiteral("Hello world"));
        rowLayout->addWidget(label);
        // The entries are moved from here, so the parameter must not be read below this line. The
        // row now belongs to the menu's content, but its pointer and the label's are kept so that
        // tests can aim at them and measure them.
        menu = new ContextMenu(std::move(entries), row, QStringLiteral("actor-1"));
        // StrongFocus accepts focus by Tab and by click. The keyboard test starts from this widget
        // and expects focus to come back to it.
        menu->setFocusPolicy(Qt::StrongFocus);
        column->addWidget(menu);
        // The stretch takes the spare 800 - 300 - 60 = 440 px, so the row stays at y = 300 instead
        // of the spare height being shared out around it.
        column->addStretch();
        host = window.add(new qam::QuickActionMenu(page));
    }
    // True once the window is active and the anchor has found its host. Focus and key events need
    // the first, open() needs the second. Wrap the call in QVERIFY, so that a timeout ends the
    // test here and not at a later, less telling check.
    bool show()
    {
        window.show();
        window.root->activateWindow();
        return QTest::qWaitForWindowActive(window.root.get()) &&
               QTest::qWaitFor([&] { return menu->anchor()->host() != nullptr; });
    }
    // Tests send input to the window rather than to a widget, so Qt picks the receiver by position
    // or focus, as it does for a real user. The handle exists only after show().
    QWindow *handle() const { return window.root->windowHandle(); }
    // Maps a point in a widget to window coordinates. A negative x stands for the centre, which is
    // the default: for the 400 x 60 row at (0, 300), rect().center() is (199, 29) and the result
    // is (199, 329).
    QPoint at(const QWidget *w, QPoint inside = QPoint(-1, -1)) const
    {
        return w->mapTo(window.root.get(), inside.x() < 0 ? w->rect().center() : inside);
    }
    qam::QuickActionMenuState *state() const { return host->state(); }
    // Null while no menu is up, so the helpers below check it. Fetch it anew for each use, because
    // closing the menu ends the overlay's life as the current one.
    qam::OverlayMenuWidget *overlay() const { return state()->currentOverlay(); }
    // Polls until both the entry box and the lifted row have finished their animations. The
    // overlay is looked up again on each poll since it may not exist at the first one. Keyboard
    // focus can arrive later still and needs its own wait.
    bool waitOpen() const
    {
        return QTest::qWaitFor([&] {
            qam::OverlayMenuWidget *o = overlay();
            return o && o->bottomMenuScaleController()->status() == Status::completed &&
                   o->anchorFlyAnimationController()->status() == Status::completed;
        });
    }
    // Closing has two stages: the state stops showing a menu, then the row goes back into its
    // anchor. Checks on the row's parent or the label's text flags need the second stage as well.
    bool waitClosed() const
    {
        return QTest::qWaitFor([&] { return !state()->isMenuDisplayed(); }) &&
               QTest::qWaitFor([&] { return !menu->anchor()->isExtracted(); });
    }
    // Null without an overlay, and also when the bottom view is gone or of another class, since
    // qobject_cast passes null through. Tests dereference the result after waitOpen() has
    // succeeded.
    ContextMenuBox *box() const
    {
        return overlay() ? qobject_cast<ContextMenuBox *>(overlay()->config().bottomView.data())
                         : nullptr;
    }
    // Null is a normal answer here: without a react callback the menu has no top view, and one
    // test checks just that.
    EmojiReactionBar *bar() const
    {
        return overlay() ? qobject_cast<EmojiReactionBar *>(overlay()->config().topView.data())
                         : nullptr;
    }

    // The pointers below are not deleted by this struct. They refer to widgets in the tree built
    // under the window and are of no use once it is gone.
    zeltest::ThemedWindow window;
    qam::QuickActionMenu *host;
    ContextMenu *menu;
    QWidget *row;
    QLabel *label;
};

// Three entries whose actions append their own title to the log, so the log shows what ran and in
// what order. The actions keep the pointer, so the log must outlive the menu; tests declare it
// before the MenuPage for that reason.
QList<Menu> threeEntries(QStringList *log)
{
    auto entry = [log](const QString &title, bool destructive = false) {
        Menu m;
        m.title = title;
        // The title is captured by copy because the parameter is a reference that ends with the
        // call, while the action runs much later.
        m.action = [log, title] { *log << title; };
        m.destructive = destructive;
        return m;
    };
    return {entry("Star"), entry("Copy link"), entry("Delete", true)};
}
} // namespace

class TstContextMenu : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. With animations off, the
    // waits end quickly and the rectangles read afterwards are the final ones.
    void init() { qam::MenuAnimationController::setAnimationsEnabled(false); }

    void secondaryClickOpensBelowTheRow();
    void choosingAnEntryClosesFirstThenRuns();
    void keyboardOpensMovesAndChooses_data();
    void keyboardOpensMovesAndChooses();
    void clickOutsideClosesWithoutAction();
    void clickOnTheLiftedRowKeepsTheMenu();
    void dividers_data();
    void dividers();
    void iconsAndTitleOffset();
    void rightToLeftPutsTheIconOnTheRight();
    void accessibility();
    void reactionBarPicksAReaction();
    void reactionBarKeyboard();
    void emojiDrawInColour();
    void quoteNeedsASelection();
    void withoutHostNothingOpens();
};

void TstContextMenu::secondaryClickOpensBelowTheRow()
{
    QStringList log;
    MenuPage p(threeEntries(&log));
    QVERIFY(p.show());
    // The spy must be connected before the click, or a signal sent while the click is handled
    // would be missed.
    QSignalSpy opened(p.menu, &ContextMenu::opened);
    QTest::mouseClick(p.handle(), Qt::RightButton, {}, p.at(p.label));
    QVERIFY(p.waitOpen());
    QCOMPARE(opened.count(), 1);
    QVERIFY(p.menu->isOpen());
    QVERIFY(!p.bar()); // no react callback: no emoji bar
    QCOMPARE(p.box()->items().size(), 3);
    QCOMPARE(p.box()->items().at(1)->text(), QStringLiteral("Copy link"));

    const QRectF anchor = *p.overlay()->slotRect(qam::OverlaySlot::anchor);
    const QRectF bottom = *p.overlay()->slotRect(qam::OverlaySlot::bottom);
    QCOMPARE(anchor, QRectF(0, 300, 400, 60));
    // With QRectF, bottom() is top plus height, 300 + 60 = 360, so equality means that the box
    // touches the row without a gap. The integer QRect would give 359 here.
    QCOMPARE(bottom.top(), anchor.bottom());
    QCOMPARE(bottom.center().x(), anchor.center().x());
    // The row is lifted; its place in the page stays.
    QCOMPARE(p.row->mapTo(p.window.root.get(), QPoint()), QPoint(0, 300));
    QCOMPARE(p.menu->anchor()->size(), QSize(400, 60));
    QTRY_VERIFY(p.box()->items().first()->hasFocus()); // focus lands on a later turn under load
    QVERIFY(log.isEmpty());

    // A picture for looking at by eye. The result of save() is ignored, so an unwritable temp
    // folder does not fail the test.
    p.window.root->grab().save(QDir::temp().filePath("tst_context_menu_open.png"));
}

// Checks the order from inside the action, the one moment at which it can be seen whether the
// overlay is already on its way out.
void TstContextMenu::choosingAnEntryClosesFirstThenRuns()
{
    QStringList log;
    QList<Menu> entries = threeEntries(&log);
    // The action has to exist before the page that it looks at, because the page takes its entries
    // on construction. This pointer bridges the gap and is filled in once the page is there.
    MenuPage *page = nullptr;
    bool closingWhenRun = false;
    entries[1].action = [&] {
        log << "Copy link";
        closingWhenRun = page->overlay() && page->overlay()->isDismissing();
    };
    MenuPage p(entries);
    page = &p;
    QVERIFY(p.show());
    QSignalSpy closed(p.menu, &ContextMenu::closed);
    p.menu->open();
    QVERIFY(p.waitOpen());
    QTest::mouseClick(p.handle(), Qt::LeftButton, {}, p.at(p.box()->items().at(1)));
    // Checked straight after the click with no wait, so the action has to run while the click is
    // being handled, not after the closing has ended.
    QCOMPARE(log, QStringList{"Copy link"});
    QVERIFY(closingWhenRun);
    QVERIFY(p.waitClosed());
    QCOMPARE(closed.count(), 1);
    // The row must be handed back to the anchor's content; otherwise the page would keep an empty
    // place where the row was.
    QCOMPARE(p.row->parentWidget(), p.menu->anchor()->content());
}

// The first of the three entries has focus when the keys start. "end, up, enter" goes from index 0
// to 2 to 1 and picks "Copy link"; three times down goes 1, 2, 0 and picks "Star". Return and
// Enter are both used because they are different key codes.
void TstContextMenu::keyboardOpensMovesAndChooses_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QStringList>("chosen");
    QTest::newRow("enter on the first") << QList<int>{Qt::Key_Return} << QStringList{"Star"};
    QTest::newRow("down twice, enter")
        << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter} << QStringList{"Delete"};
    QTest::newRow("up wraps to the last")
        << QList<int>{Qt::Key_Up, Qt::Key_Return} << QStringList{"Delete"};
    QTest::newRow("down wraps to the first")
        << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}
        << QStringList{"Star"};
    QTest::newRow("end, up, enter")
        << QList<int>{Qt::Key_End, Qt::Key_Up, Qt::Key_Return} << QStringList{"Copy link"};
    QTest::newRow("escape chooses nothing") << QList<int>{Qt::Key_Escape} << QStringList{};
}

void TstContextMenu::keyboardOpensMovesAndChooses()
{
    QFETCH(QList<int>, keys);
    QStringList log;
    MenuPage p(threeEntries(&log));
    QVERIFY(p.show());
    // Key events go to the focused widget, so the menu key would not reach the menu without this
    // and the wait after it.
    p.menu->setFocus();
    QTRY_VERIFY(p.menu->hasFocus());
    QTest::keyClick(p.handle(), Qt::Key_Menu);
    QVERIFY(p.waitOpen());
    // The entries take the keys once every opening animation has ended, which
    // under load comes a turn after the two that waitOpen() watches.
    QTRY_VERIFY(p.box()->items().first()->hasFocus());
    for (int key : keys)
        QTest::keyClick(p.handle(), Qt::Key(key));
    QVERIFY(p.waitClosed());
    QTEST(log, "chosen");
    // Keyboard users are back where they opened the menu.
    QTRY_VERIFY(p.menu->hasFocus());
}

void TstContextMenu::clickOutsideClosesWithoutAction()
{
    QStringList log;
    MenuPage p(threeEntries(&log));
    QVERIFY(p.show());
    QTest::mouseClick(p.handle(), Qt::RightButton, {}, p.at(p.label));
    QVERIFY(p.waitOpen());
    // (200, 60) is well above the row, which starts at y = 300, and above the box, which starts at
    // y = 360. There is no reaction bar in this test, so the click meets neither row nor menu.
    QTest::mouseClick(p.handle(), Qt::LeftButton, {}, QPoint(200, 60));
    QVERIFY(p.waitClosed());
    QVERIFY(log.isEmpty());
    QVERIFY(!p.menu->isOpen());
}

void TstContextMenu::clickOnTheLiftedRowKeepsTheMenu()
{
    QStringList log;
    MenuPage p(threeEntries(&log));
    QVERIFY(p.show());
    p.menu->open();
    QVERIFY(p.waitOpen());
    // (200, 330) is the middle of the lifted row, which spans y = 300 to 360.
    QTest::mouseClick(p.handle(), Qt::LeftButton, {}, QPoint(200, 330));
    // Nothing is expected to happen, so there is no condition to wait for. The short pause gives a
    // wrongly started closing time to show itself.
    QTest::qWait(20);
    QVERIFY(p.state()->isMenuDisplayed());
    // An overlay that is closing can still count as displayed, so the check above would not be
    // enough alone.
    QVERIFY(!p.overlay()->isDismissing());
}

// A divider index names a destructive entry whose predecessor is not destructive. For {false,
// true, false, true} that gives 1 and 3; for {false, true, true} just 1, as the run shares one
// divider. A destructive first entry has nothing above it to be divided from.
void TstContextMenu::dividers_data()
{
    QTest::addColumn<QList<bool>>("destructive");
    QTest::addColumn<QList<int>>("dividerBefore");
    QTest::newRow("only the third") << QList<bool>{false, false, true} << QList<int>{2};
    QTest::newRow("two in a row") << QList<bool>{false, true, true} << QList<int>{1};
    QTest::newRow("destructive first") << QList<bool>{true, false} << QList<int>{};
    QTest::newRow("two runs") << QList<bool>{false, true, false, true} << QList<int>{1, 3};
    QTest::newRow("none") << QList<bool>{false, false} << QList<int>{};
}

void TstContextMenu::dividers()
{
    QFETCH(QList<bool>, destructive);
    QList<Menu> entries;
    for (bool d : destructive)
        entries << Menu{QStringLiteral("Entry"), {}, {}, {}, d};
    zeltest::ThemedWindow window;
    // The box stands alone here, without page, host or overlay, since the dividers follow from the
    // entries.
    auto *box = window.add(new ContextMenuBox(entries, {}));
    window.show();
    QTEST(box->dividerBefore(), "dividerBefore");
    // Every entry is at least 200 x 44 and they share one width.
    for (ContextMenuItem *item : box->items()) {
        QVERIFY(item->width() >= 200);
        QVERIFY(item->height() >= 44);
        QCOMPARE(item->width(), box->items().first()->width());
    }
}

void TstContextMenu::iconsAndTitleOffset()
{
    const QString svg = QStringLiteral("packages/zelvaro_sdk/assets/icons/general__star.svg");
    ContextMenuItem both(Menu{"Star", {}, QIcon(QPixmap(8, 8)), svg, false});
    ContextMenuItem none(Menu{"Star", {}, {}, {}, false});
    QVERIFY(both.hasIcon());
    // Padding, icon and gap add up to 44. The entry has both a QIcon and an SVG path, yet room is
    // kept for one icon: two would put the title at 76.
    QCOMPARE(both.titleX(), 12 + 20 + 12);
    QVERIFY(!none.hasIcon());
    QCOMPARE(none.titleX(), 12); // no icon: no gap either
}

void TstContextMenu::rightToLeftPutsTheIconOnTheRight()
{
    const QString svg = QStringLiteral("packages/zelvaro_sdk/assets/icons/general__star.svg");
    zeltest::ThemedWindow window;
    window.root->setLayoutDirection(Qt::RightToLeft);
    auto *item = window.add(new ContextMenuItem(Menu{"Star", {}, {}, svg, false}));
    // A fixed size lets the icon's columns be worked out: mirrored, the span 12 to 32 becomes 240
    // - 32 = 208 to 240 - 12 = 228. The rows 12 to 32 are the middle 20 of 44.
    item->setFixedSize(240, 44);
    window.show();
    const QImage image = item->grab().toImage();
    // Counts dark, not fully transparent pixels between two columns, x1 excluded. The coordinates
    // are image pixels, so the numbers hold at a device pixel ratio of 1.
    auto inked = [&](int x0, int x1) {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = 12; y < 32; ++y)
                n += qAlpha(image.pixel(x, y)) > 0 && qGray(image.pixel(x, y)) < 160;
        return n;
    };
    const int right = inked(240 - 32, 240 - 12);
    QVERIFY2(right > 10, qPrintable(QString::number(right)));
    // The left end must be blank: an icon left in its left-to-right place would leave ink here,
    // and the short title does not reach that far.
    QCOMPARE(inked(12, 32), 0);
}

void TstContextMenu::accessibility()
{
    QStringList log;
    MenuPage p(threeEntries(&log));
    // The callback does nothing, but its presence is what brings up the reaction bar examined
    // below.
    p.menu->setReactCallback([](const QString &, const QString &) {});
    QVERIFY(p.show());
    p.menu->open();
    QVERIFY(p.waitOpen());
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(p.box());
    QVERIFY(box);
    QCOMPARE(box->role(), QAccessible::PopupMenu);
    QAccessibleInterface *item = QAccessible::queryAccessibleInterface(p.box()->items().at(2));
    QCOMPARE(item->role(), QAccessible::Button);
    QCOMPARE(item->text(QAccessible::Name), QStringLiteral("Delete"));
    QAccessibleInterface *emoji = QAccessible::queryAccessibleInterface(p.bar()->buttons().first());
    QCOMPARE(emoji->role(), QAccessible::Button);
    // The two QChars are the surrogate pair of U+1F44D, the thumbs-up: 0x10000 + 0x3D * 0x400 +
    // 0x4D.
    QCOMPARE(emoji->text(QAccessible::Name),
             QStringLiteral("React with ") + QChar(0xD83D) + QChar(0xDC4D));
}

void TstContextMenu::reactionBarPicksAReaction()
{
    QStringList log;
    MenuPage *page = nullptr;
    QList<QStringList> reactions;
    bool closingWhenCalled = false;
    MenuPage p(threeEntries(&log));
    page = &p;
    // Besides the emoji the callback receives the text selected in the row. As in the entry test,
    // the page is reached through a pointer to see whether closing has begun by the time of the
    // call.
    p.menu->setReactCallback([&](const QString &emoji, const QString &selected) {
        reactions << QStringList{emoji, selected};
        closingWhenCalled = page->overlay() && page->overlay()->isDismissing();
    });
    QVERIFY(p.show());
    QTest::mouseClick(p.handle(), Qt::RightButton, {}, p.at(p.label));
    QVERIFY(p.waitOpen());
    EmojiReactionBar *bar = p.bar();
    QVERIFY(bar);
    QCOMPARE(bar->buttons().size(), 27);
    QCOMPARE(bar->width(), 400); // as wide as the window
    // The bar sits right above the lifted row.
    const QRectF top = *p.overlay()->slotRect(qam::OverlaySlot::top);
    QCOMPARE(top.bottom(), p.overlay()->slotRect(qam::OverlaySlot::anchor)->top());

    QTest::mouseClick(p.handle(), Qt::LeftButton, {}, p.at(bar->buttons().at(2)));
    QCOMPARE(reactions.size(), 1);
    // The third button gives U+1F91D with no selected text. Qt treats null and empty strings as
    // equal, so either would match the QString() here.
    QCOMPARE(reactions.first(), (QStringList{QString::fromUcs4(U"\U0001F91D", 1), QString()}));
    QVERIFY(closingWhenCalled);
    QVERIFY(p.waitClosed());
    // Reacting closes the menu without running an entry.
    QVERIFY(log.isEmpty());
}

void TstContextMenu::reactionBarKeyboard()
{
    zeltest::ThemedWindow window(ZelBrightness::dark, QSize(400, 120));
    QStringList picked;
    auto *bar = window.add(new EmojiReactionBar([&](const QString &e) { picked << e; }));
    window.show();
    window.root->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.root.get()));
    QCOMPARE(EmojiReactionBar::emojis().size(), 27);
    // The heart is two code points, U+2764 and the variation selector U+FE0F that asks for the
    // emoji form, hence the length 2.
    QCOMPARE(EmojiReactionBar::emojis().at(1), QString::fromUcs4(U"\u2764\uFE0F", 2));
    // Focus given to the bar is expected to move on to its first button. From there right, right,
    // left goes through 1 and 2 back to 1, so Return picks the second emoji.
    bar->setFocus();
    QTRY_VERIFY(bar->buttons().first()->hasFocus());
    QTest::keyClick(window.root->windowHandle(), Qt::Key_Right);
    QTest::keyClick(window.root->windowHandle(), Qt::Key_Right);
    QTest::keyClick(window.root->windowHandle(), Qt::Key_Left);
    QTest::keyClick(window.root->windowHandle(), Qt::Key_Return);
    QCOMPARE(picked, QStringList{EmojiReactionBar::emojis().at(1)});
    // An ordinary wheel scrolls the row sideways.
    QScrollBar *sideways = bar->scrollArea()->horizontalScrollBar();
    QCOMPARE(sideways->value(), 0);
    // One notch of a plain vertical wheel: the angle delta is (0, -120) with no sideways part, so
    // a change in the horizontal bar shows that the bar turned the direction.
    QWheelEvent wheel(QPointF(50, 20), bar->mapToGlobal(QPointF(50, 20)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar->scrollArea()->viewport(), &wheel);
    QVERIFY(sideways->value() > 0);
    // Back to the start, so that the last button can only come into view through the key presses,
    // not through the wheel.
    sideways->setValue(0);
    // The last one scrolls into view when reached.
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(window.root->windowHandle(), Qt::Key_Right);
    // From index 1, 25 presses reach index 26 and five are left over. Focus still on the last
    // button shows that Right stops at the end; wrapping round 27 buttons would land on index 4.
    // The full visible width shows that the button is not cut off by the viewport.
    EmojiReactionButton *last = bar->buttons().last();
    QVERIFY(last->hasFocus());
    QVERIFY(last->visibleRegion().boundingRect().width() == last->width());
}

namespace {
// How many pixels of the image are near the colour (each channel within 60).
int pixelsNear(const QImage &image, QColor colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The comparison adds 1 when the three channels are all close enough, and 0 otherwise.
            n += qAbs(c.red() - colour.red()) < 60 && qAbs(c.green() - colour.green()) < 60 &&
                 qAbs(c.blue() - colour.blue()) < 60;
        }
    return n;
}
} // namespace

// Emoji are drawn from the colour emoji family, in the reaction bar and in
// any text of the kit's styles: a thumbs-up is yellow and a heart red, where
// a missing glyph would be an empty box in the text colour.
void TstContextMenu::emojiDrawInColour()
{
    zeltest::ThemedWindow window(ZelBrightness::light, QSize(400, 160));
    auto *bar = window.add(new EmojiReactionBar([](const QString &) {}));
    QLabel *name = zelMakeLabel(QStringLiteral("Ana ") + QString::fromUcs4(U"🎉", 1));
    zelStyleLabel(name, ZelThemeContext::zelText(bar).bodyLarge,
                  ZelThemeContext::zel(bar).textPrimary);
    window.add(name);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(window.root.get()));
    const QImage thumbsUp = bar->buttons().at(0)->grab().toImage();
    const QImage heart = bar->buttons().at(1)->grab().toImage();
    const QImage party = name->grab().toImage();
    thumbsUp.save(QDir::temp().filePath(QStringLiteral("zel_emoji_thumbs_up.png")));
    heart.save(QDir::temp().filePath(QStringLiteral("zel_emoji_heart.png")));
    // With the tolerance of 60 this accepts red from 196, green from 141 and blue from 2 to 120.
    // Black text fails on red and a white background on blue, so neither counts as yellow.
    const QColor yellow(0xFF, 0xC8, 0x3D);
    QVERIFY2(pixelsNear(thumbsUp, yellow) > 40, "no yellow in the thumbs-up: is "
                                                "fonts-noto-color-emoji installed?");
    // The heart: strongly saturated red, no yellow.
    int red = 0;
    for (int y = 0; y < heart.height(); ++y)
        for (int x = 0; x < heart.width(); ++x) {
            const QColor c = heart.pixelColor(x, y);
            // Red lies on both sides of the point where hue wraps, so two ranges are needed. Qt
            // gives greys the hue -1, which passes the first range; the saturation test is what
            // keeps them out.
            red += (c.hsvHue() <= 15 || c.hsvHue() >= 345) && c.hsvSaturation() > 150 &&
                   c.value() > 120;
        }
    QVERIFY(red > 40);
    QCOMPARE(pixelsNear(heart, yellow), 0);
    // The party popper is drawn in colour beside the black name.
    int coloured = 0;
    for (int y = 0; y < party.height(); ++y)
        for (int x = 0; x < party.width(); ++x) {
            const QColor c = party.pixelColor(x, y);
            // Greys have no saturation, so black letters with grey edges add nothing to this
            // count.
            coloured += c.hsvSaturation() > 120 && c.value() > 120;
        }
    QVERIFY(coloured > 20);
}

// Goes through quoting twice, first with nothing selected and then after a drag, and follows the
// label's text flags, which change when the row is lifted and again when it returns.
void TstContextMenu::quoteNeedsASelection()
{
    QStringList log;
    MenuPage p(threeEntries(&log));
    QStringList quoted;
    p.menu->setQuoteCallback([&](const QString &text) { quoted << text; });
    QVERIFY(p.show());
    p.menu->open();
    QVERIFY(p.waitOpen());
    // Lifted, the row's text can be selected.
    QVERIFY(p.label->textInteractionFlags() & Qt::TextSelectableByMouse);

    // Opens the label's own context menu and triggers Quote if Quote and Copy are its first two
    // actions. The result tells whether the menu looked as expected, not whether a quote was
    // passed on. The popup must open without blocking, since it is looked up right after
    // sendEvent() returns.
    auto chooseQuote = [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                p.label->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(p.label, &event);
        QMenu *menu = p.label->findChild<QMenu *>();
        if (!menu)
            return false;
        const QList<QAction *> actions = menu->actions();
        const bool ok = !actions.isEmpty() && actions.first()->text() == QStringLiteral("Quote") &&
                        actions.at(1)->text() == QStringLiteral("Copy");
        if (ok)
            actions.first()->trigger();
        // Closed in either case, so that an open popup does not take the mouse input that follows.
        menu->close();
        return ok;
    };
    // Nothing selected: quoting does nothing and the menu stays.
    QVERIFY(chooseQuote());
    QTest::qWait(10);
    QVERIFY(quoted.isEmpty());
    QVERIFY(p.state()->isMenuDisplayed());
    QVERIFY(!p.overlay()->isDismissing());

    // A drag over "Hello" selects it; quoting closes the menu and passes it.
    const QFontMetrics fm(p.label->font());
    const int y = p.label->height() / 2;
    // The drag starts one pixel inside the text and ends at its left edge plus the width of
    // "Hello". With an edge at 0 and a width of 35, x0 is 1 and x1 is 35, the border between the
    // "o" and the space.
    const int x0 = p.label->contentsRect().left() + 1;
    const int x1 = x0 + fm.horizontalAdvance(QStringLiteral("Hello")) - 1;
    QTest::mousePress(p.handle(), Qt::LeftButton, {}, p.at(p.label, QPoint(x0, y)));
    // A step halfway makes this a movement with the button held rather than one jump from press to
    // release.
    QTest::mouseMove(p.handle(), p.at(p.label, QPoint((x0 + x1) / 2, y)));
    QTest::mouseMove(p.handle(), p.at(p.label, QPoint(x1, y)));
    QTest::mouseRelease(p.handle(), Qt::LeftButton, {}, p.at(p.label, QPoint(x1, y)));
    QCOMPARE(p.menu->selectedText(), QStringLiteral("Hello"));
    QVERIFY(p.state()->isMenuDisplayed()); // selecting is no tap outside
    QVERIFY(chooseQuote());
    QCOMPARE(quoted, QStringList{"Hello"});
    QVERIFY(p.waitClosed());
    // Back in the page the text is as it was.
    QVERIFY(!(p.label->textInteractionFlags() & Qt::TextSelectableByMouse));
    QVERIFY(p.menu->selectedText().isEmpty());
}

void TstContextMenu::withoutHostNothingOpens()
{
    zeltest::ThemedWindow window;
    auto *menu = window.add(new ContextMenu({Menu{"Star"}}, new QLabel("row"), "t"));
    window.show();
    // Must come before open(): it registers the warning as expected. The test also fails if that
    // warning does not arrive.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^ContextMenu: QuickActionMenu.of"));
    menu->open();
    QVERIFY(!menu->isOpen());
    // Checks the widget tree as well as isOpen(), so an overlay created and left behind would be
    // noticed.
    QVERIFY(!window.root->findChild<qam::OverlayMenuWidget *>());
}

// Supplies main() with a QApplication and runs the slots. The moc include after it is needed
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TstContextMenu)
#include "tst_context_menu.moc"
