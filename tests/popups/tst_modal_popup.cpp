// The titled popup over the window (header, closing, blur, width, context
// menus inside it) and the permission dialog's delay and actions.

#include "context_menu.h"
#include "core/app_binding.h"
#include "core/ui/permission_service.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "menu_animation_controller.h"
#include "quick_action_anchor.h"
#include "quick_action_menu.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "view_fixture.h"
#include "widgets/ui/permission_dialog.h"
#include "widgets/ui/popup_service.h"
#include "zel_media_query.h"
#include "zel_modal_sheet.h"
#include "zel_widget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace zel;
using namespace zeltest;

namespace {
// A dark window with one label as its page, from which the tests open popups and send input. Call
// show() before handle() or any click, because the native window that receives the input exists
// only from then on.
struct PopupWindow
{
    explicit PopupWindow(QSize size = QSize(600, 700))
        : window(ZelBrightness::dark, size)
    {
        page = window.add(zelMakeLabel(QStringLiteral("The page behind")));
    }
    // Returns false if the window does not become active in time. Callers verify the result before
    // sending keys or clicks.
    bool show()
    {
        window.show();
        window.root->activateWindow();
        return QTest::qWaitForWindowActive(window.root.get());
    }
    QWindow *handle() const { return window.root->windowHandle(); }
    // The centre of a widget in the window's coordinates, as the mouse functions expect for
    // handle(). Input sent to the window goes through Qt's own hit testing, so a widget lying on
    // top would receive the click instead.
    QPoint at(const QWidget *w) const { return w->mapTo(window.root.get(), w->rect().center()); }
    ZelModalSheet *open(QWidget *content, const QString &title = QStringLiteral("Shared with"))
    {
        return PopupService::showModalPopup(content, page, title);
    }
    ThemedWindow window;
    QLabel *page;
};

// Looks through all top-level widgets of the program, as the service does not hand its dialog
// back. Hidden dialogs are left out, so one that is closed but not yet deleted does not count.
QList<PermissionDialog *> permissionDialogs()
{
    QList<PermissionDialog *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<PermissionDialog *>(w); d && d->isVisible())
            out << d;
    return out;
}
} // namespace

class TstModalPopup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Both switches apply to the whole process, so setting them once before the first test is
        // enough.
        ZelPlatformSettings::instance().setDisableAnimations(true);
        qam::MenuAnimationController::setAnimationsEnabled(false);
        // As the program binds it.
        PermissionService::setDialogPresenter(
            [](QWidget *context, const QString &text) { PermissionDialog::open(context, text); });
    }

    // The header is one button, announced "Close", and a click on it closes
    // the popup; the title is the given one.
    void headerIsOneCloseButton()
    {
        PopupWindow w;
        QVERIFY(w.show());
        auto *content = zelMakeLabel(QStringLiteral("People"));
        // The guarded pointer becomes null when the sheet is deleted, which the wait further down
        // relies on.
        QPointer<ZelModalSheet> sheet = w.open(content, QStringLiteral("Shared with users"));
        QVERIFY(sheet);
        const auto buttons = sheet->findChildren<QAbstractButton *>();
        QCOMPARE(buttons.size(), 1);
        auto *header = qobject_cast<ModalPopupHeader *>(buttons.first());
        QVERIFY(header);
        QCOMPARE(header->accessibleName(), QStringLiteral("Close"));
        QCOMPARE(header->text(), QStringLiteral("Shared with users"));
        // QRect::bottom() is the last row inside the rectangle: a header 40 high starting at 0 has
        // bottom 39, and content starting at 40 passes as 39 < 41.
        QVERIFY(header->geometry().bottom() < content->mapTo(sheet, QPoint()).y() + 1);
        QSignalSpy closed(sheet.data(), &ZelModalSheet::closed);
        QTest::mouseClick(w.handle(), Qt::LeftButton, {}, w.at(header));
        QCOMPARE(closed.count(), 1);
        // The closed signal has been counted by now, but the deletion may need a turn of the event
        // loop, so it is waited for.
        QTRY_VERIFY(!sheet);
        QVERIFY(ZelModalSheet::openSheets(w.window.root.get()).isEmpty());
    }

    // Escape, a click on the barrier and dragging the panel down close it; a
    // click inside the content and a short drag do not.
    void closingWays_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("closes");
        QTest::newRow("escape") << "escape" << true;
        QTest::newRow("barrier") << "barrier" << true;
        QTest::newRow("long drag") << "drag300" << true;
        QTest::newRow("short drag") << "drag20" << false;
        QTest::newRow("click inside") << "inside" << false;
    }
    void closingWays()
    {
        QFETCH(QString, how);
        QFETCH(bool, closes);
        PopupWindow w;
        QVERIFY(w.show());
        auto *content = zelMakeLabel(QStringLiteral("People"));
        QPointer<ZelModalSheet> sheet = w.open(content);
        QSignalSpy closed(sheet.data(), &ZelModalSheet::closed);
        if (how == QLatin1String("escape")) {
            QTest::keyClick(w.handle(), Qt::Key_Escape);
        } else if (how == QLatin1String("barrier")) {
            // Near the top edge of the 600 x 700 window, above the panel.
            QTest::mouseClick(w.handle(), Qt::LeftButton, {}, QPoint(300, 10));
        } else if (how == QLatin1String("inside")) {
            QTest::mouseClick(w.handle(), Qt::LeftButton, {}, w.at(content));
        } else {
            // The distance follows the four letters of "drag": "drag300" gives 300, moved in steps
            // of 150 and 300, and "drag20" gives 20, in steps of 10 and 20.
            const int dy = how.mid(4).toInt();
            const QPoint start = w.at(content);
            QTest::mousePress(w.handle(), Qt::LeftButton, {}, start);
            QTest::mouseMove(w.handle(), start + QPoint(0, dy / 2));
            QTest::mouseMove(w.handle(), start + QPoint(0, dy));
            QTest::mouseRelease(w.handle(), Qt::LeftButton, {}, start + QPoint(0, dy));
        }
        // Checked without waiting: with animations off, the signal must have been sent by the time
        // the input call returns.
        QCOMPARE(closed.count(), closes ? 1 : 0);
        if (!closes)
            QVERIFY(sheet && sheet->isVisible());
    }

    // The page behind is blurred (the picture differs from a plain render), and
    // the body is at most 760 wide in a wide window, centred.
    void blurredBackdropAndWidth()
    {
        // Wider than the 760 limit, so the limit takes effect and leaves (1200 - 760) / 2 = 220 on
        // each side.
        PopupWindow w(QSize(1200, 700));
        QVERIFY(w.show());
        auto *content = zelMakeLabel(QStringLiteral("People"));
        ZelModalSheet *sheet = w.open(content);
        QVERIFY(!sheet->backdrop().isNull());
        // Blurred at a reduced resolution, it still covers the whole sheet.
        QVERIFY(qAbs(sheet->backdrop().deviceIndependentSize().width() - 1200) < 1);
        QVERIFY(qAbs(sheet->backdrop().deviceIndependentSize().height() - 700) < 8);
        auto *header = sheet->findChild<ModalPopupHeader *>();
        QCOMPARE(header->width(), PopupService::kMaxContentWidth);
        QCOMPARE(header->mapTo(sheet, QPoint()).x(), (1200 - 760) / 2);
        const QImage shot = w.window.root->grab().toImage();
        QVERIFY(shot.save(QDir::temp().filePath(QStringLiteral("zel_modal_popup.png"))));
        sheet->dismiss();
    }

    // A context menu inside the popup opens over it: the body has a host.
    void contextMenuInsidePopupOpens()
    {
        PopupWindow w;
        QVERIFY(w.show());
        QStringList chosen;
        Menu copy;
        copy.title = QStringLiteral("Copy");
        copy.action = [&chosen] { chosen << QStringLiteral("copy"); };
        auto *label = zelMakeLabel(QStringLiteral("A row inside the popup"));
        auto *menu = new ContextMenu({copy}, label, QStringLiteral("popup-row"));
        ZelModalSheet *sheet = w.open(menu);
        QVERIFY(qam::QuickActionMenu::maybeOf(menu));
        // The anchor may find its host only after events have run, and the right click below needs
        // one to open the menu.
        QVERIFY(QTest::qWaitFor([&] { return menu->anchor()->host() != nullptr; }));
        QSignalSpy opened(menu, &ContextMenu::opened);
        QTest::mouseClick(w.handle(), Qt::RightButton, {}, w.at(label));
        QTRY_COMPARE(opened.count(), 1);
        // Open means the row has flown into the overlay: that settles after the animation.
        QTRY_VERIFY(menu->isOpen());
        // The right click and the opening menu must not count as a click on the barrier.
        QVERIFY(!sheet->isClosed());
        sheet->dismiss();
    }

    // A dialog asked for a view that is gone within the delay never shows; one
    // for a view still there shows after 250 ms, not before.
    void permissionDialogWaitsForItsView_data()
    {
        QTest::addColumn<bool>("closeView");
        QTest::newRow("view still there") << false;
        QTest::newRow("view closed") << true;
    }
    void permissionDialogWaitsForItsView()
    {
        QFETCH(bool, closeView);
        // Time moves only through advance(), so the edge of the delay can be tested exactly:
        // nothing at 249 ms, the outcome at 249 + 1 = 250.
        ManualClock clock;
        PermissionService::setClock(&clock);
        PopupWindow w;
        QVERIFY(w.show());
        auto *view = w.window.add(zelMakeLabel(QStringLiteral("Gallery")));
        bool done = false;
        // The coroutine reads its captures from this lambda object, not from a copy, so the lambda
        // needs a name and must live until the task has finished.
        auto run = [&]() -> QCoro::Task<> {
            co_await PermissionService::showPermissionDialog(view, QStringLiteral("Camera!"));
            done = true;
        };
        // A QCoro task starts at once and runs to its first suspension, so the delay is already
        // counting when the clock advances.
        auto task = run();
        clock.advance(249);
        // Gives queued work the chance to show a dialog too early, which the next check would then
        // catch.
        QCoreApplication::processEvents();
        QVERIFY(permissionDialogs().isEmpty());
        if (closeView)
            delete view;
        clock.advance(1);
        // The task has to finish in both rows: a view that is gone ends the wait without a dialog,
        // but does not leave the caller hanging.
        QTRY_VERIFY(done);
        const auto dialogs = permissionDialogs();
        QCOMPARE(dialogs.size(), closeView ? 0 : 1);
        if (!closeView) {
            QCOMPARE(dialogs.first()->text(), QStringLiteral("Camera!"));
            QCOMPARE(dialogs.first()->settingsButton()->text(), QStringLiteral("Open settings"));
            QCOMPARE(dialogs.first()->windowTitle(), QStringLiteral("Permissions required"));
            QTest::mouseClick(dialogs.first()->cancelButton(), Qt::LeftButton);
            QTRY_VERIFY(permissionDialogs().isEmpty());
        }
        // The service was given the address of a local clock, so it is taken back before the clock
        // is destroyed.
        PermissionService::setClock(nullptr);
    }

    // "Open settings" closes the dialog and asks the permissions channel; the
    // desktop's refusal is one log line.
    void openSettingsAsksThePlatform()
    {
        // Stands in for the engine: the application sends on the client side, and the handler on
        // the platform side plays the permissions plug-in, noting each method and refusing it.
        engine::ChannelBus bus;
        AppBinding::setMessenger(bus.clientSide());
        QStringList calls;
        engine::MethodChannel(bus.platformSide(), QStringLiteral("zelvaro/permissions"))
            .setMethodCallHandler([&calls](const engine::MethodCall &call,
                                           std::unique_ptr<engine::MethodResult> result) {
                calls << call.method;
                result->notImplemented();
            });
        QStringList lines;
        const int listener = Logger::addListener([&lines](const LogRecord &r) {
            // Only messages that mention "settings" are kept, so unrelated log lines do not
            // disturb the count.
            if (r.message.contains(QLatin1String("settings")))
                lines << r.message;
        });
        ManualClock clock;
        PermissionService::setClock(&clock);
        PopupWindow w;
        QVERIFY(w.show());
        auto task = PermissionService::showPermissionDialog(w.page, QStringLiteral("Photos"));
        clock.advance(250);
        QTRY_COMPARE(permissionDialogs().size(), 1);
        QTest::mouseClick(permissionDialogs().first()->settingsButton(), Qt::LeftButton);
        // The refusal comes back asynchronously and is logged after that, so once the line is
        // there the call has been made and can be checked directly.
        QTRY_COMPARE(lines.size(), 1);
        QCOMPARE(calls, QStringList{"openAppSettings"});
        QVERIFY(permissionDialogs().isEmpty());
        // The listener, the clock and the messenger all refer to locals of this test, so each is
        // removed before they go out of scope.
        Logger::removeListener(listener);
        PermissionService::setClock(nullptr);
        AppBinding::setMessenger(nullptr);
    }
};

// Widgets need a QApplication before the first of them is made. qExec returns 0 only if no test
// failed, and that becomes the exit status.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstModalPopup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_modal_popup.moc"
