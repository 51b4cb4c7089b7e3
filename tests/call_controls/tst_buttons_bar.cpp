// The control bar over a scripted engine: where it lies for a window size
// (orientation, density, the dock's height and the stop-sharing pill), what
// each control shows per state, what each tap reports and asks of the
// engine, and the device controller it owns.
#include "call_kit_rig.h"
#include "fake_analytics_client.h"

#include "core/analytics/zel_analytics.h"
#include "screens/meeting/controls/button_more.h"
#include "screens/meeting/controls/call_bar_buttons.h"
#include "screens/meeting/controls/stop_sharing_button.h"
#include "screens/meeting/devices/call_devices_controller.h"
#include "screens/meeting/stage/call_stage_scaffold.h"
#include "screens/meeting/video/buttons_bar.h"
#include "theme/zel_media_query.h"
#include "widgets/sheets/bottom_action_sheet.h"
#include "widgets/sheets/menu_item.h"
#include "widgets/sheets/screen_share_dialog.h"
#include "widgets/zel_icon_assets.h"
#include "widgets/zel_modal_sheet.h"

#include "screenshot_path.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace zel;
using namespace zeltest;

namespace {

using zeltest::shotPath;

// Keeps what follows the last slash of an icon path, so the tables can name bare files; a name
// without a slash comes back whole.
QString fileOf(const QString &icon)
{
    return icon.section(u'/', -1);
}

// The controls sit inside the dock, so their own geometry is relative to an inner parent. Mapping
// the top left corner into the bar makes the rectangles of different controls comparable. The bar
// must be an ancestor of the widget, as mapTo() requires.
QRect inBar(ButtonsBar *bar, QWidget *w)
{
    return QRect(w->mapTo(bar, QPoint(0, 0)), w->size());
}

} // namespace

// QTest carries table cells as QVariant, so the tone and the optional dock height have to be known
// as meta types before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(CallButtonTone)
Q_DECLARE_METATYPE(std::optional<int>)

class TestButtonsBar : public QObject
{
    Q_OBJECT
    QStringList m_analytics;
    // Owns the engine that the bar is built on by reference, so it has to outlive the window;
    // cleanup() destroys it last.
    std::unique_ptr<CallKitRig> m_rig;
    // Parent of the stage and the bar, which are deleted with it.
    std::unique_ptr<QWidget> m_window;
    // A guarded pointer, since the window or a test may delete the bar; it then reads as null
    // instead of dangling.
    QPointer<ButtonsBar> m_bar;

    FakeRoom &room() { return *m_rig->room(); }
    LocalParticipant *local() { return room().localParticipant(); }

    // A window of that size with a running call and the bar over all of it.
    void open(int width, int height)
    {
        // The meeting has to run first: the bar's constructor is given the local participant.
        QVERIFY(m_rig->startMeeting());
        m_window = std::make_unique<QWidget>();
        m_window->resize(width, height);
        // The stage's page, as the meeting screen paints it.
        auto *stage = new CallStageBackground(nullptr, m_window.get());
        // The window has no layout, so the stage and the bar are both placed by hand. The bar is
        // created second and therefore stacks above the stage.
        stage->setGeometry(0, 0, width, height);
        m_bar = new ButtonsBar(*m_rig->kit, local(), m_window.get());
        m_bar->setGeometry(0, 0, width, height);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Starts a share straight on the engine with a fixed source, past the bar's button and its
    // picker. waitFor() spins the event loop until the coroutine has finished, so the
    // participant's state can be checked right after it.
    void share()
    {
        QCoro::waitFor(m_rig->kit->setScreenShareSource(QStringLiteral("screen:0")));
        QVERIFY(local()->isScreenShareEnabled());
    }

    // Counts recorded lines by their beginning, so a short prefix covers a family of events:
    // "capture ui_control" also counts "capture ui_control
    // screen=meeting,control=camera,state=on".
    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &line : m_analytics)
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Switched off for the whole run, because the tests measure places and sizes soon after a
        // change.
        ZelPlatformSettings::instance().setDisableAnimations(true);
        // The client gets a pointer to the list, so each test empties that same list in init(). It
        // is set before initPosthog() runs.
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_analytics));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
    }

    void init()
    {
        m_analytics.clear();
        // QTest calls init() before every data row as well, so no row inherits a running call or a
        // share from the one before.
        m_rig = std::make_unique<CallKitRig>();
    }

    // The order matters: open sheets go first, while their window still exists, then the window
    // with the bar, and the rig last, because the bar refers to its kit.
    void cleanup()
    {
        for (ZelModalSheet *sheet : ZelModalSheet::openSheets(m_window.get()))
            sheet->dismiss();
        m_window.reset();
        // A few rounds of the event loop let work that is still queued finish while the kit is
        // alive.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // processEvents() alone does not carry out deleteLater() at this level, so the deferred
        // deletions are delivered explicitly before the rig goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_rig.reset();
    }

    // The rule alone: portrait on a tablet-sized or upright view, else
    // landscape with the dock's height limit.
    void layoutRule_data()
    {
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<bool>("sharing");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<std::optional<int>>("maxDock");
        // The expected limits come to the view's height less 100, and 50 less again while sharing:
        // 400 - 100 - 50 = 250 here, and 400 - 100 = 300 in the next row.
        QTest::addRow("800x400 sharing")
            << QSizeF(800, 400) << true << true << std::optional<int>(250);
        QTest::addRow("800x400") << QSizeF(800, 400) << false << true << std::optional<int>(300);
        QTest::addRow("tall window")
            << QSizeF(1400, 590) << false << true << std::optional<int>(490);
        // The greatest whole height that is still landscape: 599 - 100 = 499, or 449 with a share.
        // One pixel more gives the portrait row below.
        QTest::addRow("capped at 500")
            << QSizeF(2000, 599) << false << true << std::optional<int>(499);
        QTest::addRow("capped sharing")
            << QSizeF(2000, 599) << true << true << std::optional<int>(449);
        // The shortest side decides, and 600 already counts as tablet-sized. The view is wider
        // than it is tall and still portrait, so it has no dock limit, shared or not.
        QTest::addRow("shortest side 600 wide")
            << QSizeF(1000, 600) << true << false << std::optional<int>();
        QTest::addRow("1280x720") << QSizeF(1280, 720) << false << false << std::optional<int>();
        QTest::addRow("tablet upright")
            << QSizeF(700, 1100) << false << false << std::optional<int>();
        // Here the shortest side is only 400, so it is the upright shape alone that makes the view
        // portrait.
        QTest::addRow("phone upright") << QSizeF(400, 700) << true << false << std::optional<int>();
        // Landscape needs a width strictly greater than the height; equal sides fall to portrait.
        QTest::addRow("square is portrait")
            << QSizeF(500, 500) << false << false << std::optional<int>();
    }
    void layoutRule()
    {
        QFETCH(QSizeF, view);
        QFETCH(bool, sharing);
        QFETCH(bool, landscape);
        QFETCH(std::optional<int>, maxDock);
        const ButtonsBarLayout layout = ButtonsBarLayout::of(view, sharing);
        QCOMPARE(layout.landscape, landscape);
        QCOMPARE(layout.compact(), landscape);
        // Portrait rows hold an empty optional, which equals only another empty one, so a portrait
        // layout that carried any limit would fail here.
        QCOMPARE(layout.maxDockHeight, maxDock);
        QCOMPARE(layout.direction(), landscape ? Qt::Vertical : Qt::Horizontal);
    }

    // The bar in a window: the dock's direction and button size, its height
    // limit and scrolling, the pill's place and the column's place.
    void barLayout_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("sharing");
        QTest::addColumn<bool>("landscape");
        QTest::addRow("800x400 sharing") << QSize(800, 400) << true << true;
        QTest::addRow("800x400") << QSize(800, 400) << false << true;
        QTest::addRow("1280x720 sharing") << QSize(1280, 720) << true << false;
        QTest::addRow("1000x600") << QSize(1000, 600) << false << false;
        QTest::addRow("upright 700x1100 sharing") << QSize(700, 1100) << true << false;
    }
    void barLayout()
    {
        QFETCH(QSize, window);
        QFETCH(bool, sharing);
        QFETCH(bool, landscape);
        open(window.width(), window.height());
        // Sharing begins after the bar is shown, so these rows also cover the bar taking in the
        // pill while it is on screen.
        if (sharing)
            share();
        QCOMPARE(m_bar->sharing(), sharing);
        QCOMPARE(m_bar->shownLayout().landscape, landscape);
        // Listed in the order they lie along the dock; the loop below measures each control
        // against the one before it.
        const QList<CallControlButton *> controls{m_bar->microphone(), m_bar->camera(),
                                                  m_bar->shareScreen(), m_bar->more(),
                                                  m_bar->leave()};
        QVERIFY(m_bar->dock()->isAncestorOf(controls.first()));
        for (int i = 0; i < controls.size(); ++i) {
            // Compact (44) in landscape, 50 in portrait.
            QCOMPARE(controls[i]->width(), landscape ? 44 : 50);
            QCOMPARE(controls[i]->currentMetrics().iconSize, landscape ? 20 : 22);
            if (i == 0)
                continue;
            // QRect's right() and bottom() are the last pixel inside, hence the extra 1 in the
            // gaps. A 44 high control at top 0 has its bottom at 43, and a next one at 52 gives 52
            // - 43 - 1 = 8.
            const QRect a = inBar(m_bar, controls[i - 1]);
            const QRect b = inBar(m_bar, controls[i]);
            if (landscape) {
                QCOMPARE(b.x(), a.x());
                QCOMPARE(b.top() - a.bottom() - 1, 8);
            } else {
                QCOMPARE(b.y(), a.y());
                QCOMPARE(b.left() - a.right() - 1, 12);
            }
        }
        // The bar lies at the window's origin, so positions in the bar can be compared with the
        // window's size directly.
        const QRect dock = inBar(m_bar, m_bar->dock());
        const QRect column = m_bar->column()->geometry();
        // The glass hugs the controls: its inset on every side.
        if (landscape)
            QCOMPARE(dock.width(), 44 + 2 * 8);
        else
            QCOMPARE(dock.height(), 50 + 2 * 12);
        if (landscape) {
            // Reading the optional without a check relies on every landscape layout having a
            // limit, which layoutRule() covers.
            const int limit = *m_bar->shownLayout().maxDockHeight;
            QVERIFY2(dock.height() <= limit, qPrintable(QString::number(dock.height())));
            QVERIFY(m_bar->scroller());
            // The full content needs 5 * 44 for the buttons, 4 * 8 for the gaps and 2 * 8 for the
            // inset, 268 in all. That is over the limit of 250 while sharing but under the 300
            // without, so only this row has to scroll.
            if (window == QSize(800, 400) && sharing) {
                QCOMPARE(limit, 250);
                // Five buttons and their gaps do not fit: the dock scrolls.
                QVERIFY(m_bar->scroller()->verticalScrollBar()->maximum() > 0);
            }
            // At the trailing edge, centred over the room above the bottom inset.
            QCOMPARE(column.right(), window.width() - 16 - 1);
            // For a height of 400 the centre is expected at (400 - 40) / 2 = 180, with one pixel
            // allowed for whole-number rounding. A column that starts at the very top is accepted
            // whatever its centre.
            QVERIFY(std::abs(column.center().y() - (window.height() - 40) / 2) <= 1 ||
                    column.top() == 0);
        } else {
            QVERIFY(!m_bar->scroller());
            QVERIFY(std::abs(column.center().x() - window.width() / 2) <= 1);
            QCOMPARE(column.bottom(), window.height() - 40 - 1);
            // In portrait the dock closes the column and the pill sits above it; in landscape the
            // pill comes below the dock.
            QCOMPARE(dock.bottom(), column.bottom());
        }
        StopSharingButton *pill = m_bar->stopSharing();
        // The pill exists only during a share; otherwise the accessor gives null, so its geometry
        // is read only behind the check.
        QCOMPARE(bool(pill), sharing);
        if (pill) {
            const QRect p = inBar(m_bar, pill);
            QVERIFY(p.height() >= 44);
            if (landscape)
                QCOMPARE(p.top() - dock.bottom() - 1, 8);
            else
                QCOMPARE(dock.top() - p.bottom() - 1, 8);
        }
        // Only the column takes pointer input.
        QCOMPARE(m_bar->mask(), QRegion(column));
        QVERIFY(m_window->childAt(column.center()) != nullptr);
        QVERIFY(m_bar->isAncestorOf(m_window->childAt(inBar(m_bar, m_bar->leave()).center())));
        // childAt() respects masks. The bar covers the whole window above the stage, so without
        // its mask this corner point would land on the bar and the stage would get no clicks
        // there.
        QVERIFY(!m_bar->isAncestorOf(m_window->childAt(QPoint(5, 5))) &&
                m_window->childAt(QPoint(5, 5)) != m_bar);
        // The suffix keeps the two 800x400 rows apart: one writes buttons_bar_800x400_sharing.png,
        // the other buttons_bar_800x400.png.
        const QString name = QStringLiteral("buttons_bar_%1x%2%3.png")
                                 .arg(window.width())
                                 .arg(window.height())
                                 .arg(sharing ? "_sharing" : "");
        QVERIFY(m_window->grab().save(shotPath(name)));
    }

    // The bar follows the window's shape: a narrower window turns it.
    void barTurnsWithTheWindow()
    {
        open(1280, 720);
        QVERIFY(!m_bar->shownLayout().landscape);
        // Guarded, so it would turn null if the bar destroyed its controls and built new ones when
        // it turns.
        QPointer<ButtonMicrophone> mic = m_bar->microphone();
        m_window->resize(800, 400);
        // Resizing the window does not resize the bar, as no layout joins them. The shortest side
        // drops from 720 to 400, which is what turns the bar to landscape.
        m_bar->setGeometry(0, 0, 800, 400);
        QTRY_VERIFY(m_bar->shownLayout().landscape);
        // The controls are the same objects in the new dock.
        QCOMPARE(m_bar->microphone(), mic.data());
        QVERIFY(m_bar->dock()->isAncestorOf(mic));
        QCOMPARE(mic->width(), 44);
    }

    // Icon, label and tone per state for the five controls.
    void controlsLook_data()
    {
        // The labels name what a tap will do, not the present state: a microphone that is on reads
        // "Mute".
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("label");
        QTest::addColumn<CallButtonTone>("tone");
        QTest::addRow("microphone on") << "mic" << true << "media__microphone.svg"
                                       << "Mute" << CallButtonTone::neutral;
        QTest::addRow("microphone off") << "mic" << false << "media__microphone_off.svg"
                                        << "Unmute" << CallButtonTone::off;
        QTest::addRow("camera on") << "camera" << true << "media__camera_video.svg"
                                   << "Turn camera off" << CallButtonTone::neutral;
        QTest::addRow("camera off") << "camera" << false << "custom_icons__camera_off.svg"
                                    << "Turn camera on" << CallButtonTone::off;
        QTest::addRow("sharing") << "share" << true << "custom_icons__share_screen_stop.svg"
                                 << "Stop sharing screen" << CallButtonTone::active;
        QTest::addRow("not sharing") << "share" << false << "custom_icons__share_screen.svg"
                                     << "Share screen" << CallButtonTone::neutral;
        QTest::addRow("more") << "more" << false << "interface__menu_kebab_vertical_filled.svg"
                              << "More options" << CallButtonTone::neutral;
        QTest::addRow("leave") << "leave" << false << "custom_icons__phone_hang_up.svg"
                               << "Leave call" << CallButtonTone::danger;
    }
    void controlsLook()
    {
        QFETCH(QString, control);
        QFETCH(bool, on);
        QFETCH(QString, icon);
        QFETCH(QString, label);
        QFETCH(CallButtonTone, tone);
        // Each control is built on its own, with its state given and an empty callback, so no call
        // or window is needed. The state is ignored for "more" and "leave", and any name not
        // matched above ends up as the leave control.
        std::unique_ptr<CallControlButton> button;
        if (control == "mic")
            button = std::make_unique<MicrophoneControlButton>(on, [](bool) {});
        else if (control == "camera")
            button = std::make_unique<CameraControlButton>(on, [](bool) {});
        else if (control == "share")
            button = std::make_unique<ScreenShareControlButton>(on, [] {});
        else if (control == "more")
            button = std::make_unique<MoreControlButton>([] {});
        else
            button = std::make_unique<LeaveControlButton>([] {});
        QCOMPARE(fileOf(button->icon()), icon);
        // Matching the file name is not enough: the icon must also resolve to a resource, or the
        // button would have nothing to draw.
        QVERIFY2(!ZelIconAssets::resourceFor(button->icon()).isEmpty(), qPrintable(icon));
        QCOMPARE(button->toolTip(), label);
        QCOMPARE(button->accessibleName(), label);
        QCOMPARE(button->tone(), tone);
        // Controls without an on and off state must report an empty optional, which differs from
        // being switched off.
        const bool toggles = control == "mic" || control == "camera" || control == "share";
        QCOMPARE(button->toggled(), toggles ? std::optional<bool>(on) : std::nullopt);
        // A control of the bar is 50 with an icon of 22 outside a compact density.
        QCOMPARE(button->currentMetrics(), (CallControlButton::Metrics{50, 22}));
    }

    // The microphone control toggles through the engine and reports no UI
    // control; the state follows the participant.
    void microphoneReportsNothing()
    {
        open(1280, 720);
        // The starting state is read rather than assumed, so the test holds whether the microphone
        // begins on or off.
        const bool before = local()->isMicrophoneEnabled();
        QCOMPARE(m_bar->microphone()->isOn(), before);
        QTest::mouseClick(m_bar->microphone(), Qt::LeftButton);
        QTRY_COMPARE(local()->isMicrophoneEnabled(), !before);
        QTRY_COMPARE(m_bar->microphone()->isOn(), !before);
        QCOMPARE(m_bar->microphone()->toolTip(), QString(before ? "Unmute" : "Mute"));
        QTest::mouseClick(m_bar->microphone(), Qt::LeftButton);
        QTRY_COMPARE(local()->isMicrophoneEnabled(), before);
        // Gives a late report the chance to arrive; the zero below covers both taps.
        QCoreApplication::processEvents();
        QCOMPARE(count(QStringLiteral("capture ui_control")), 0);
    }

    // The camera control reports "camera" with the new state, then switches.
    void cameraReportsTheNewState()
    {
        open(1280, 720);
        QVERIFY(!local()->isCameraEnabled());
        QTest::mouseClick(m_bar->camera(), Qt::LeftButton);
        // The whole line must match, and its state is the one the tap leads to: the camera is
        // still off when tapped, yet the report says on.
        QTRY_VERIFY(m_analytics.contains(
            QStringLiteral("capture ui_control screen=meeting,control=camera,state=on")));
        QTRY_VERIFY(local()->isCameraEnabled());
        QCOMPARE(m_bar->camera()->toolTip(), QStringLiteral("Turn camera off"));
        QTest::mouseClick(m_bar->camera(), Qt::LeftButton);
        QTRY_VERIFY(m_analytics.contains(
            QStringLiteral("capture ui_control screen=meeting,control=camera,state=off")));
        QTRY_VERIFY(!local()->isCameraEnabled());
        QCOMPARE(m_bar->camera()->tone(), CallButtonTone::off);
    }

    // Turned on elsewhere: the camera control follows on the next change.
    void cameraTurnedOnElsewhere()
    {
        open(1280, 720);
        QCOMPARE(m_bar->camera()->toolTip(), QStringLiteral("Turn camera on"));
        // Goes to the engine without a tap. The control is checked with no further waiting, so it
        // must have followed by the time the call returns, and nothing may be reported.
        QCoro::waitFor(m_rig->kit->setCameraEnabled(true));
        QVERIFY(m_bar->camera()->isOn());
        QCOMPARE(m_bar->camera()->toolTip(), QStringLiteral("Turn camera off"));
        QCOMPARE(m_bar->camera()->tone(), CallButtonTone::neutral);
        QCOMPARE(count(QStringLiteral("capture ui_control")), 0);
    }

    // Sharing: a tap stops at once, without the picker; so does the pill.
    void shareWhileSharingStopsAtOnce()
    {
        open(1280, 720);
        share();
        QVERIFY(m_bar->shareScreen()->isSharing());
        QCOMPARE(m_bar->shareScreen()->tone(), CallButtonTone::active);
        QTest::mouseClick(m_bar->shareScreen(), Qt::LeftButton);
        QTRY_VERIFY(!local()->isScreenShareEnabled());
        // An open sheet here would mean that the tap had led to the picker instead of stopping.
        QVERIFY(ZelModalSheet::openSheets(m_window.get()).isEmpty());
        QTRY_VERIFY(m_analytics.contains(
            QStringLiteral("capture ui_control screen=meeting,control=share_screen,state=off")));
        QVERIFY(!m_bar->shareScreen()->isSharing());
        QVERIFY(!m_bar->stopSharing());

        // The tap above ended the first share, so the pill needs a new one to stop.
        share();
        QVERIFY(m_bar->stopSharing());
        QCOMPARE(m_bar->stopSharing()->text(), QStringLiteral("Stop sharing"));
        QTest::mouseClick(m_bar->stopSharing(), Qt::LeftButton);
        QTRY_VERIFY(!local()->isScreenShareEnabled());
        QVERIFY(!m_bar->stopSharing());
        QVERIFY(ZelModalSheet::openSheets(m_window.get()).isEmpty());
    }

    // Not sharing: a tap reports "share_screen" on and opens the picker.
    void shareOpensThePicker()
    {
        open(1280, 720);
        QTest::mouseClick(m_bar->shareScreen(), Qt::LeftButton);
        QTRY_COMPARE(ZelModalSheet::openSheets(m_window.get()).size(), 1);
        ZelModalSheet *sheet = ZelModalSheet::openSheets(m_window.get()).first();
        QVERIFY(qobject_cast<DesktopScreenShareDialog *>(sheet->content()));
        QTRY_VERIFY(m_analytics.contains(
            QStringLiteral("capture ui_control screen=meeting,control=share_screen,state=on")));
        // Closing the picker without a choice must leave everything as it was: no share on the
        // participant and no share request in the fake room's record.
        sheet->dismiss();
        QTRY_VERIFY(ZelModalSheet::openSheets(m_window.get()).isEmpty());
        QVERIFY(!local()->isScreenShareEnabled());
        QVERIFY(!room().calls().contains(QStringLiteral("screenShare")));
    }

    // Leave reports "leave" and ends the call.
    void leaveEndsTheCall()
    {
        open(1280, 720);
        QTest::mouseClick(m_bar->leave(), Qt::LeftButton);
        QTRY_VERIFY(m_analytics.contains(
            QStringLiteral("capture ui_control screen=meeting,control=leave")));
        QTRY_VERIFY(!m_rig->kit->IsActiveCall());
        QTRY_VERIFY(m_rig->kit->ended());
    }

    // More reports "more" and opens the more menu with the bar's devices;
    // its last entry, leaving, reports "leave" and ends the call.
    void moreOffersLeaving()
    {
        open(1280, 720);
        // The same controller object, not an equal one, so the menu and the bar work on one set of
        // devices.
        QCOMPARE(m_bar->more()->devices(), m_bar->devices());
        QTest::mouseClick(m_bar->more(), Qt::LeftButton);
        QTRY_VERIFY(
            m_analytics.contains(QStringLiteral("capture ui_control screen=meeting,control=more")));
        QTRY_COMPARE(ZelModalSheet::openSheets(m_window.get()).size(), 1);
        auto *menu = qobject_cast<BottomActionSheet *>(
            ZelModalSheet::openSheets(m_window.get()).first()->content());
        QVERIFY(menu);
        const auto entries = menu->currentPanel()->entries();
        QCOMPARE(entries.size(), 6);
        // Leaving is expected as the last of the six entries; adding or moving one changes both
        // this pick and the count above.
        MenuItemView *leave = entries.last();
        QCOMPARE(leave->item().title, QStringLiteral("Leave meeting"));
        QCOMPARE(fileOf(leave->item().svgIcon), QStringLiteral("custom_icons__phone_hang_up.svg"));
        QVERIFY(leave->item().color.has_value());
        // Opening the menu must not report leaving by itself. With zero here, the line found after
        // the tap can only come from the entry.
        QCOMPARE(count(QStringLiteral("capture ui_control screen=meeting,control=leave")), 0);
        QTest::mouseClick(leave, Qt::LeftButton);
        QTRY_VERIFY(m_analytics.contains(
            QStringLiteral("capture ui_control screen=meeting,control=leave")));
        QTRY_VERIFY(m_rig->kit->ended());
    }

    // The bar owns the call's device controller and lists at once; it goes
    // with the bar.
    void ownsTheCallDevices()
    {
        open(1280, 720);
        QPointer<CallDevicesController> devices = m_bar->devices();
        QVERIFY(devices);
        QCOMPARE(devices->surface(), CallDeviceSurface::call);
        QVERIFY(!devices->isDisposed());
        // Deleting the bar by hand clears the guarded member and takes it out of its parent's
        // children, so cleanup() does not delete it a second time.
        delete m_bar;
        QVERIFY(!devices);
    }
};

// The class is declared with Q_OBJECT in a source file, so the generated moc code has to be
// included after it.
QTEST_MAIN(TestButtonsBar)
#include "tst_buttons_bar.moc"
