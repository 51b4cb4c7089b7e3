// The bottom action sheet: its levels and headers, the entry's tap rule and
// colours, closing, the transition curves, and showBottomMenu completing.

#include "bottom_action_sheet.h"
#include "view_fixture.h"
#include "zel_icon_assets.h"
#include "zel_media_query.h"
#include "zel_modal_sheet.h"
#include "zel_widget.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace zel;
using namespace zeltest;

namespace {
// showBottomMenu until it completes, then done.
QCoro::Task<> runMenu(bool *done, QWidget *context, QList<MenuItem> items,
                      std::optional<QString> title = std::nullopt, QString icon = {})
{
    // QCoro starts a task as soon as it is called, so the menu is opened before the first
    // suspension hands control back to the test. The list, title and icon are by-value parameters
    // and live in the coroutine's frame. done and context are plain pointers, so both must outlive
    // the wait.
    co_await showBottomMenu(context, std::move(items), std::move(title), std::move(icon));
    *done = true;
}

// A themed window with one field on it, plus lookups for whatever sheet is open over it. The
// lookups ask again on each call and keep no pointer, since levels come and go while a test runs.
struct SheetWindow
{
    SheetWindow()
        : window(ZelBrightness::light, QSize(500, 700))
    {
        page = window.add(new QLineEdit(QStringLiteral("A field on the page")));
    }
    bool show()
    {
        // The activation request is answered asynchronously, so the wait is needed before any key
        // press or focus check. It returns false if the window never becomes active, and callers
        // verify that.
        window.show();
        window.root->activateWindow();
        return QTest::qWaitForWindowActive(window.root.get());
    }
    // Null until the window has been created natively, so call show() first. Events sent here take
    // Qt's normal route to the widget under the point, so a sheet lying on top really covers the
    // page.
    QWindow *handle() const { return window.root->windowHandle(); }
    // The centre of a widget in the root's coordinates, which are the ones handle() expects for
    // mouse events.
    QPoint at(const QWidget *w) const { return w->mapTo(window.root.get(), w->rect().center()); }
    ZelModalSheet *sheet() const
    {
        // The last of the open sheets, or null when there is none; tests use the null to tell that
        // the sheet has closed.
        const auto sheets = ZelModalSheet::openSheets(window.root.get());
        return sheets.isEmpty() ? nullptr : sheets.last();
    }
    BottomActionSheet *content() const
    {
        return sheet() ? qobject_cast<BottomActionSheet *>(sheet()->content()) : nullptr;
    }
    MenuItemView *entry(const QString &title) const
    {
        // Searches the current level only, so an entry of a level underneath is not found. The
        // first match wins, so titles within one level have to be distinct.
        if (!content() || !content()->currentPanel())
            return nullptr;
        for (MenuItemView *v : content()->currentPanel()->entries())
            if (v->item().title == title)
                return v;
        return nullptr;
    }
    void tap(const QString &title)
    {
        MenuItemView *v = entry(title);
        // A failed check here returns from tap() only. The failure is recorded, but the calling
        // test goes on with its next line.
        QVERIFY2(v, qPrintable(title));
        QTest::mouseClick(handle(), Qt::LeftButton, {}, at(v));
    }
    ThemedWindow window;
    QLineEdit *page;
};

// With a log, the action appends the title to it through the captured pointer, so the list must
// outlive the item. Without a log the item has no action at all.
MenuItem plain(const QString &title, QStringList *log = nullptr)
{
    MenuItem item;
    item.title = title;
    if (log)
        item.action = [log, title] { *log << title; };
    item.svgIcon = zelIconPath("general__star.svg");
    return item;
}

// Without a submenuTitle the new level is expected to be headed by the entry's own title. The
// entry is built without a log, so tapping it can only lead to the submenu.
MenuItem withSubmenu(const QString &title, QList<MenuItem> items,
                     std::optional<QString> submenuTitle = std::nullopt)
{
    MenuItem item = plain(title);
    item.submenu = std::move(items);
    item.submenuTitle = std::move(submenuTitle);
    return item;
}

// Pixels of the image within a rectangle near a colour.
int pixelsNear(const QImage &image, const QRect &rect, const QColor &color)
{
    int count = 0;
    const double dpr = image.devicePixelRatio();
    // Widget rectangles are in logical pixels, the image in device pixels. At a ratio of 2, a
    // rectangle at (10, 20) of size 30 x 5 becomes (20, 40) of size 60 x 10.
    const QRect r(rect.topLeft() * dpr, rect.size() * dpr);
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence the <=
    // in both loops.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel may be off by up to 11, which allows for slight rendering differences;
            // edge pixels blended well into the background are not counted.
            if (qAbs(c.red() - color.red()) < 12 && qAbs(c.green() - color.green()) < 12 &&
                qAbs(c.blue() - color.blue()) < 12 && c.alpha() > 200)
                ++count;
        }
    return count;
}
} // namespace

class TstBottomSheet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function and every data row, so a test that switches animations on
    // need not switch them off again. With them off, taps and closing take effect at once and can
    // be checked without waiting.
    void init() { ZelPlatformSettings::instance().setDisableAnimations(true); }

    // Levels, headers and back arrows after taps on entries and the back arrow.
    void levelStacks_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("icon");
        // Steps are run in order: "tap:" plus an entry title clicks that entry, "back" clicks the
        // header's arrow, and anything else calls popSubmenu() directly.
        QTest::addColumn<QStringList>("steps");
        // The first level counts, so an untouched sheet has depth 1 and two pushes give 3.
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("header");
        QTest::addColumn<bool>("back");
        QTest::addColumn<QString>("heading");
        const QString bell = zelIconPath("general__notification.svg");
        QTest::newRow("first level bare") << ""
                                          << "" << QStringList{} << 1 << false << false << "";
        QTest::newRow("first level titled") << "Event"
                                            << "" << QStringList{} << 1 << true << false << "Event";
        // An icon is enough for a header, even though its heading text stays empty.
        QTest::newRow("first level icon only")
            << "" << bell << QStringList{} << 1 << true << false << "";
        QTest::newRow("submenu headed by the entry")
            << ""
            << "" << QStringList{"tap:Mute"} << 2 << true << true << "Mute";
        QTest::newRow("submenu with its own title")
            << ""
            << "" << QStringList{"tap:Share"} << 2 << true << true << "Share with";
        QTest::newRow("back after one push")
            << ""
            << "" << QStringList{"tap:Mute", "back"} << 1 << false << false << "";
        QTest::newRow("second submenu")
            << ""
            << "" << QStringList{"tap:Mute", "tap:Later"} << 3 << true << true << "Later";
        QTest::newRow("back after two pushes")
            << ""
            << "" << QStringList{"tap:Mute", "tap:Later", "back"} << 2 << true << true << "Mute";
        // Popping with nothing pushed must leave the first level and its header in place.
        QTest::newRow("pop on the first level")
            << "Event"
            << "" << QStringList{"pop"} << 1 << true << false << "Event";
    }
    void levelStacks()
    {
        QFETCH(QString, title);
        QFETCH(QString, icon);
        QFETCH(QStringList, steps);
        QFETCH(int, depth);
        QFETCH(bool, header);
        QFETCH(bool, back);
        QFETCH(QString, heading);
        SheetWindow w;
        QVERIFY(w.show());
        // Mute nests two levels deep and takes its headings from the entries; Share carries a
        // title of its own.
        const QList<MenuItem> items = {
            plain("Copy"),
            withSubmenu("Mute", {plain("For an hour"), withSubmenu("Later", {plain("Tomorrow")})}),
            withSubmenu("Share", {plain("Ada")}, QStringLiteral("Share with"))};
        bool done = false;
        // An empty title column stands for no title at all, not for a title that is empty.
        auto task = runMenu(&done, w.page, items,
                            title.isEmpty() ? std::nullopt : std::optional(title), icon);
        QVERIFY(w.content());
        for (const QString &step : steps) {
            if (step.startsWith(QLatin1String("tap:"))) {
                // Drops the four characters of the prefix: "tap:Mute" becomes "Mute".
                w.tap(step.mid(4));
            } else if (step == QLatin1String("back")) {
                // Looked up for each step, because the current panel and its arrow change with
                // every push and pop.
                QAbstractButton *arrow = w.content()->currentPanel()->backButton();
                QVERIFY(arrow);
                QTest::mouseClick(w.handle(), Qt::LeftButton, {}, w.at(arrow));
            } else {
                // Called directly because the first level has no arrow to click.
                w.content()->popSubmenu();
            }
        }
        BottomActionSheet *sheet = w.content();
        QVERIFY(sheet);
        QCOMPARE(sheet->depth(), depth);
        QVERIFY(!sheet->isTransitioning());
        MenuLevelPanel *panel = sheet->currentPanel();
        QCOMPARE(panel->hasHeader(), header);
        QCOMPARE(panel->showsBackArrow(), back);
        QCOMPARE(panel->titleText(), heading);
        if (back)
            QCOMPARE(panel->backButton()->toolTip(), QStringLiteral("Back"));
        // The coroutine writes to the local done, so the test closes the sheet and waits for that
        // write before its locals go away.
        w.sheet()->dismiss();
        QTRY_VERIFY(done);
    }

    // An entry closes the sheet before its action runs; an empty submenu list
    // makes it a plain entry; an entry without action only closes.
    void tapRule_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("ran");
        QTest::addColumn<bool>("arrow");
        QTest::newRow("plain") << "Copy" << QStringList{"Copy"} << false;
        QTest::newRow("empty submenu") << "Empty" << QStringList{"Empty"} << false;
        QTest::newRow("no action") << "Nothing" << QStringList{} << false;
    }
    void tapRule()
    {
        QFETCH(QString, entry);
        QFETCH(QStringList, ran);
        QFETCH(bool, arrow);
        SheetWindow w;
        QVERIFY(w.show());
        QStringList log;
        // Starts as true so that the Copy row also fails if its action never runs.
        bool sheetOpenWhenRun = true;
        MenuItem copy = plain("Copy", &log);
        // Replaces the logging action with one that also notes whether a sheet is still open at
        // that moment.
        copy.action = [&] {
            sheetOpenWhenRun = w.sheet() != nullptr;
            log << QStringLiteral("Copy");
        };
        MenuItem empty = plain("Empty", &log);
        // Unlike plain(), which leaves the submenu untouched, this sets one with no entries.
        empty.submenu = QList<MenuItem>{};
        MenuItem nothing = plain("Nothing");
        bool done = false;
        // The lambda captures by reference, and a coroutine reaches its captures through the
        // lambda object. run must therefore stay alive until the task has finished, which the wait
        // on done ensures.
        auto run = [&]() -> QCoro::Task<> {
            const QList<MenuItem> items = {copy, empty, nothing};
            co_await showBottomMenu(w.page, items);
            done = true;
        };
        auto task = run();
        // Has to come before the tap, as the entry is gone once the sheet closes.
        QCOMPARE(w.entry(entry)->showsArrow(), arrow);
        w.tap(entry);
        // No waiting here: the action must have run within the click itself.
        QCOMPARE(log, ran);
        QVERIFY(!w.sheet());
        if (entry == QLatin1String("Copy"))
            QVERIFY(!sheetOpenWhenRun);
        QTRY_VERIFY(done);
    }

    // showBottomMenu completes on Escape, on a click on the barrier and after
    // an entry chosen from the keyboard; the page's field lost the focus.
    void completes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("ran");
        QTest::newRow("escape") << "escape" << QStringList{};
        QTest::newRow("barrier") << "barrier" << QStringList{};
        QTest::newRow("keyboard entry") << "keys" << QStringList{"Second"};
        QTest::newRow("drag down") << "drag" << QStringList{};
    }
    void completes()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, ran);
        SheetWindow w;
        QVERIFY(w.show());
        // The field must really hold the focus first, or the later check that it lost it would
        // prove nothing.
        w.page->setFocus();
        QTRY_VERIFY(w.page->hasFocus());
        QStringList log;
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            const QList<MenuItem> items = {plain("First", &log), plain("Second", &log)};
            co_await showBottomMenu(w.page, items, QStringLiteral("Pick"));
            done = true;
        };
        auto task = run();
        // Checked without returning to the event loop, so opening the menu itself must take the
        // focus away.
        QVERIFY(!w.page->hasFocus());
        QVERIFY(!done);
        if (how == QLatin1String("escape")) {
            QTest::keyClick(w.handle(), Qt::Key_Escape);
        } else if (how == QLatin1String("barrier")) {
            // A point near the top of the 700 pixel high window, far above a sheet with only two
            // entries at the bottom.
            QTest::mouseClick(w.handle(), Qt::LeftButton, {}, QPoint(250, 20));
        } else if (how == QLatin1String("keys")) {
            // Down moves on from the focused entry, so the first one must have the focus before
            // the key is sent; Return then chooses "Second".
            QTRY_VERIFY(w.entry("First")->hasFocus());
            QTest::keyClick(w.handle(), Qt::Key_Down);
            QTest::keyClick(w.handle(), Qt::Key_Return);
        } else {
            // From the header, which no button covers.
            const QPoint start = w.content()->mapTo(w.window.root.get(), QPoint(250, 4));
            // The pointer goes down 100 and then 300 pixels before the release, so the sheet sees
            // a drag in steps and not a single jump.
            QTest::mousePress(w.handle(), Qt::LeftButton, {}, start);
            QTest::mouseMove(w.handle(), start + QPoint(0, 100));
            QTest::mouseMove(w.handle(), start + QPoint(0, 300));
            QTest::mouseRelease(w.handle(), Qt::LeftButton, {}, start + QPoint(0, 300));
        }
        QTRY_VERIFY(done);
        QCOMPARE(log, ran);
    }

    // A coloured entry draws icon and title in its colour; a plain one in the
    // secondary and primary text colours.
    void colours()
    {
        SheetWindow w;
        QVERIFY(w.show());
        const ZelColors &c = ZelThemeContext::zel(w.window.root.get());
        MenuItem red = plain("Leave the meeting");
        red.color = c.error.text;
        bool done = false;
        auto task = runMenu(&done, w.page, {plain("Copy the link"), red});
        MenuItemView *coloured = w.entry("Leave the meeting");
        MenuItemView *normal = w.entry("Copy the link");
        QCOMPARE(coloured->iconColor(), c.error.text);
        QCOMPARE(coloured->titleColor(), c.error.text);
        QCOMPARE(normal->iconColor(), c.textSecondary);
        QCOMPARE(normal->titleColor(), c.textPrimary);
        const QImage shot = w.window.root->grab().toImage();
        // The entry reports its icon and title rectangles in its own coordinates, while the
        // screenshot is of the whole root, so the corner is mapped and the size kept.
        const auto rectIn = [&](MenuItemView *v, QRect r) {
            return QRect(v->mapTo(w.window.root.get(), r.topLeft()), r.size());
        };
        const QColor errorColor = c.error.text.q();
        QVERIFY(pixelsNear(shot, rectIn(coloured, coloured->iconRect()), errorColor) > 10);
        QVERIFY(pixelsNear(shot, rectIn(coloured, coloured->titleRect()), errorColor) > 10);
        // Not one pixel of the error colour may show in the plain title, so the colour of one
        // entry does not leak into the next.
        QCOMPARE(pixelsNear(shot, rectIn(normal, normal->titleRect()), errorColor), 0);
        QVERIFY(pixelsNear(shot, rectIn(normal, normal->titleRect()), c.textPrimary.q()) > 10);
        w.sheet()->dismiss();
        QTRY_VERIFY(done);
    }

    // The curves: a push enters from the right while the list below drifts
    // 30 % left and fades; a pop mirrors it.
    void curves_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<double>("slideIn");
        QTest::addColumn<double>("slideOut");
        QTest::addColumn<double>("fadeIn");
        QTest::newRow("push start") << 0.0 << true << 1.0 << 0.0 << 0.0;
        // Halfway through, the new level has half its way left, and the old one has moved half of
        // its 30 %: -0.3 x 0.5 = -0.15.
        QTest::newRow("push middle") << 0.5 << true << 0.5 << -0.15 << 0.5;
        QTest::newRow("push end") << 1.0 << true << 0.0 << -0.3 << 1.0;
        // A pop flips the signs: the level comes in from -1 and the one that leaves drifts to
        // +0.3.
        QTest::newRow("pop start") << 0.0 << false << -1.0 << 0.0 << 0.0;
        QTest::newRow("pop end") << 1.0 << false << 0.0 << 0.3 << 1.0;
    }
    void curves()
    {
        QFETCH(double, t);
        QFETCH(bool, forward);
        QFETCH(double, slideIn);
        QFETCH(double, slideOut);
        QFETCH(double, fadeIn);
        // An absolute tolerance is used because QCOMPARE compares doubles relative to their size,
        // which is of no use where the expected value is 0.
        QVERIFY(qAbs(SheetTransition::slideIn(t, forward) - slideIn) < 1e-9);
        QVERIFY(qAbs(SheetTransition::slideOut(t, forward) - slideOut) < 1e-9);
        QVERIFY(qAbs(SheetTransition::fadeIn(t) - fadeIn) < 1e-9);
        // fadeOut has no column of its own, as it must be the complement of fadeIn at every t.
        QVERIFY(qAbs(SheetTransition::fadeOut(t) - (1.0 - fadeIn)) < 1e-9);
        // Eased: a quarter of the way is well under a quarter of the change.
        QVERIFY(SheetTransition::fadeIn(0.25) < 0.1);
    }

    // With animations on, a push shows both levels for a while, then only the
    // submenu; a screenshot shows the sheet at rest.
    void animatedPush()
    {
        // Overrides init() before the sheet opens, so its opening slide is animated too.
        ZelPlatformSettings::instance().setDisableAnimations(false);
        SheetWindow w;
        QVERIFY(w.show());
        bool done = false;
        auto task = runMenu(
            &done, w.page,
            {plain("Copy"), withSubmenu("Mute", {plain("For an hour"), plain("For ever")})});
        // Waits until the panel's lower edge meets the bottom of the sheet; a click during the
        // opening slide could miss the moving entry. The entry test comes first, so w.sheet() is
        // not used while it is null.
        QTRY_VERIFY(w.entry("Mute") &&
                    w.sheet()->panel()->y() + w.sheet()->panel()->height() == w.sheet()->height());
        w.tap("Mute");
        // Checked right after the tap, while both levels still exist.
        QVERIFY(w.content()->isTransitioning());
        QVERIFY(w.content()->outgoingPanel());
        QTRY_VERIFY(!w.content()->isTransitioning());
        // At rest the new level has no offset left, which matches slideIn reaching 0.
        QCOMPARE(w.content()->currentPanel()->x(), 0);
        QCOMPARE(w.content()->depth(), 2);
        QVERIFY(w.window.root->grab().toImage().save(
            QDir::temp().filePath(QStringLiteral("zel_bottom_sheet.png"))));
        w.sheet()->dismiss();
        QTRY_VERIFY(done);
    }
};

// Widgets need the QApplication before any test creates one. qExec returns the number of failures,
// so the exit code is 0 only when every test passes.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstBottomSheet test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bottom_sheet.moc"
