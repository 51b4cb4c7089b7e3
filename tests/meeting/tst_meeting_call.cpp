// The meeting screen on a scripted engine: attach or start, the connecting
// view and the room layout, the width rule and the side panel, the header's
// status and actions, the devices through the more menu, the end navigator,
// the resizable sheet and the screen wake lock against a fake screen saver
// on the test's own session bus.
#include "call_kit_rig.h"
#include "fake_analytics_client.h"
#include "fake_screen_saver.h"

#include "core/analytics/zel_analytics.h"
#include "core/app_binding.h"
#include "core/routing/zel_router.h"
#include "engine/binary_messenger.h"
#include "screens/meeting/call_end_navigator.h"
#include "screens/meeting/call_resizable_sheet.h"
#include "screens/meeting/captions/live_captions_overlay.h"
#include "screens/meeting/chat/call_chat_button.h"
#include "screens/meeting/chat/call_chat_panel.h"
#include "screens/meeting/controls/button_more.h"
#include "screens/meeting/devices/call_device_field.h"
#include "screens/meeting/devices/call_device_picker.h"
#include "screens/meeting/devices/call_devices_controller.h"
#include "screens/meeting/keys/call_mic_keys.h"
#include "screens/meeting/meeting_call.h"
#include "screens/meeting/on_the_go/call_on_the_go.h"
#include "screens/meeting/screen_wake_lock.h"
#include "screens/meeting/stage/call_stage_header.h"
#include "screens/meeting/transcript/meeting_transcript.h"
#include "screens/meeting/video/buttons_bar.h"
#include "screens/meeting/video/call_widget.h"
#include "screens/meeting/wait_call_user.h"
#include "screenshot_path.h"
#include "synthetic_media_stack.h"
#include "utils/app_toast.h"
#include "widgets/kit_choice_segments.h"
#include "widgets/sheets/bottom_action_sheet.h"
#include "widgets/sheets/menu_item.h"
#include "widgets/zel_modal_sheet.h"

#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

using namespace zel;
using namespace zeltest;

namespace {
constexpr int kBusMs = 20000;

MeetingCall *shownMeeting()
{
    QWidget *page = ZelRouter::instance().currentPage();
    if (!page)
        return nullptr;
    if (auto *own = qobject_cast<MeetingCall *>(page))
        return own;
    return page->findChild<MeetingCall *>();
}

// A drag on the sheet's strip: mouse events at fixed screen positions (the
// strip moves with the sheet); the clock moves by stepMs between the moves.
void drag(CallResizableSheet *sheet, ManualClock &clock, int dy, int steps, int stepMs)
{
    QWidget *strip = sheet->strip();
    const QPointF start = strip->mapToGlobal(QPointF(strip->width() / 2.0, 10));
    const auto send = [strip](QEvent::Type type, QPointF global, Qt::MouseButton button,
                              Qt::MouseButtons buttons) {
        QMouseEvent event(type, strip->mapFromGlobal(global), global, button, buttons, {});
        QCoreApplication::sendEvent(strip, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    QPointF at = start;
    for (int i = 1; i <= steps; ++i) {
        clock.advance(stepMs);
        at = start + QPointF(0, double(dy) * i / steps);
        send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    }
    send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

} // namespace

class TestMeetingCall : public QObject
{
    Q_OBJECT
    QStringList m_analytics;
    std::unique_ptr<CallKitRig> m_rig;
    std::unique_ptr<QStackedWidget> m_host;

    // A router whose "/meeting" builds the screen over the rig's engine.
    void route(int width = 1000, int height = 700)
    {
        ZelRouter &router = ZelRouter::instance();
        router.resetForTest();
        m_host = std::make_unique<QStackedWidget>();
        m_host->resize(width, height);
        CallKitRig *rig = m_rig.get();
        router.setRoutes({
            {QStringLiteral("/"), {}, [](const RoutePage &) { return new QLabel("home"); }},
            {QStringLiteral("/other"), {}, [](const RoutePage &) { return new QLabel("other"); }},
            {QStringLiteral("/meeting"),
             {},
             [rig](const RoutePage &p) -> QWidget * {
                 const auto *options = std::any_cast<CallOptions>(&p.extra);
                 return new MeetingCall(options ? *options : CallOptions(),
                                        QStringLiteral("Planning"), *rig->kit,
                                        ZelRouter::instance(), rig->clock);
             }},
        });
        router.setHost(m_host.get());
        router.go(QStringLiteral("/"));
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    }

    // Pushes "/meeting" and lets both queued entry steps run.
    MeetingCall *enter(CallOptions options = CallKitRig::chatMeeting())
    {
        ZelRouter::instance().push(QStringLiteral("/meeting"), options);
        MeetingCall *screen = shownMeeting();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return screen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_analytics));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
    }

    void init()
    {
        m_analytics.clear();
        m_rig = std::make_unique<CallKitRig>();
    }

    void cleanup()
    {
        ZelRouter::instance().resetForTest();
        m_host.reset();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        m_rig.reset();
    }

    // Entering starts the call with the screen's options; the connecting view
    // shows until the room connects; the flag that hides the mini window is set.
    void entryStartsTheCall()
    {
        route();
        m_rig->prepareRoom = [](FakeRoom &room) {
            room.script(QStringLiteral("connect"), FakeRoom::Mode::Hang);
        };
        MeetingCall *screen = enter();
        QVERIFY(screen);
        QTRY_VERIFY(m_rig->kit->IsFullScreen());
        QTRY_VERIFY(m_rig->room());
        QCOMPARE(m_rig->kit->options().actorId, QStringLiteral("actor-1"));
        QVERIFY(!screen->connectedLayout());
        QCOMPARE(screen->header()->status(), QStringLiteral("Connecting…"));
        QCOMPARE(screen->header()->titleLabel()->text(), QStringLiteral("Planning"));
        QVERIFY(screen->findChild<QLabel *>(QStringLiteral("callConnectingText")));
        m_rig->room()->releaseHung();
        QTRY_VERIFY(screen->connectedLayout());
        QTRY_COMPARE(screen->header()->status(), QStringLiteral("0:00 · 1 person"));
        // The video stage shows the user's own tile.
        QVERIFY(screen->findChild<CallWidget *>());
        QCOMPARE(screen->stage(), screen->findChild<CallWidget *>());
        const QString own = m_rig->room()->localParticipant()->identity();
        QCOMPARE(screen->stage()->keys(), QStringList{QStringLiteral("CallParticipant_") + own});
        QVERIFY(screen->stage()->tile(QStringLiteral("CallParticipant_") + own)->options().local);
        // Leaving the screen does not end the call; the flag drops a turn later.
        ZelRouter::instance().pop();
        QTRY_VERIFY(!m_rig->kit->IsFullScreen());
        QVERIFY(m_rig->kit->IsActiveCall());
    }

    // A connected call is attached to, not started again; its end pops the
    // screen that attached last, and the tail pop is not needed.
    void entryAttachesToTheConnectedCall()
    {
        route();
        QVERIFY(m_rig->startMeeting());
        const int rooms = int(m_rig->rooms.size());
        const QString callId = m_rig->kit->options().callId;
        int startedScreens = 0;
        m_rig->kit->options().onCallEnded = [&startedScreens] { ++startedScreens; };
        ZelRouter &router = ZelRouter::instance();
        MeetingCall *first = enter();
        QVERIFY(first && first->connectedLayout());
        MeetingCall *second = enter();
        QVERIFY(second && second != first);
        // No second start: no new room, the same call.
        QCOMPARE(m_rig->rooms.size(), rooms);
        QCOMPARE(m_rig->kit->options().callId, callId);
        QCOMPARE(router.stack().size(), 3);
        Outcome ended;
        auto t = track(m_rig->kit->endCall(), &ended);
        QTRY_VERIFY(ended.done);
        QCOMPARE(startedScreens, 0);
        QTRY_COMPARE(router.stack().size(), 2);
        QCOMPARE(shownMeeting(), first);
        m_rig->clock.advance(1000);
        QCOMPARE(router.stack().size(), 2);
        QVERIFY(!m_analytics.join('\n').contains(QStringLiteral("call_end_pop_skipped")));
    }

    // A call that ends after "/meeting" was pushed to attach to it, but before
    // the screen's entry steps ran, is not started again: the screen leaves.
    void callEndedBeforeAttachingStartsNoOther()
    {
        route();
        QVERIFY(m_rig->startMeeting());
        const int rooms = int(m_rig->rooms.size());
        ZelRouter &router = ZelRouter::instance();
        const int depth = int(router.stack().size());
        router.push(QStringLiteral("/meeting"), CallKitRig::chatMeeting());
        QPointer<MeetingCall> screen = shownMeeting();
        QVERIFY(screen);
        Outcome ended;
        auto t = track(m_rig->kit->endCall(), &ended);
        QVERIFY(!m_rig->kit->IsActiveCall());
        QTRY_VERIFY(ended.done);
        QTRY_COMPARE(int(router.stack().size()), depth);
        QTRY_VERIFY(!screen);
        for (int i = 0; i < 5; ++i) {
            m_rig->clock.advance(1000);
            QCoreApplication::processEvents();
        }
        QCOMPARE(int(m_rig->rooms.size()), rooms);
        QVERIFY(!m_rig->kit->IsActiveCall());
    }

    // A start that fails ends the call with "start_failed".
    void failedStartEndsTheCall()
    {
        route();
        LogRecorder logs;
        CallOptions options = CallKitRig::chatMeeting();
        options.workspaceId.clear();
        QPointer<MeetingCall> screen = enter(options);
        QVERIFY(screen);
        QTRY_COMPARE(logs.count(QStringLiteral("Failed to start call")), 1);
        QVERIFY(logs.mentions(QStringLiteral("empty_workspaceId_in_call")));
        // The engine ended the call with the screen's reason.
        const auto endedWith = [this]() -> QString {
            for (const auto &entry : m_rig->diagnostics.snapshot())
                if (entry.value("event", "") == "call_ended")
                    return QString::fromStdString(entry.value("reason", std::string()));
            return {};
        };
        QTRY_COMPARE(endedWith(), QStringLiteral("start_failed"));
        QVERIFY(m_rig->kit->ended());
        // The end callback pops the screen, which never left the connecting view.
        QTRY_COMPARE(ZelRouter::instance().stack().size(), 1);
        QTRY_VERIFY(!screen);
    }

    void widthRule_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("panel");
        QTest::addRow("900 wide") << 900 << true;
        QTest::addRow("899 narrow") << 899 << false;
    }
    // The header's transcript button opens the panel on a wide window and a
    // sheet on a narrow one; the remembered panel comes back when it widens.
    void widthRule()
    {
        QFETCH(int, width);
        QFETCH(bool, panel);
        route(width);
        QVERIFY(m_rig->startMeeting());
        MeetingCall *screen = enter();
        QVERIFY(screen && screen->connectedLayout());
        QVERIFY(!screen->sidePanel()->isVisible());
        auto *button =
            screen->findChild<CallGlassIconButton *>(QStringLiteral("meetingTranscriptButton"));
        QVERIFY(button);
        QTest::mouseClick(button->button(), Qt::LeftButton);
        QCOMPARE(screen->sidePanel()->isVisible(), panel);
        QCOMPARE(bool(screen->sheet()), !panel);
        if (panel) {
            QCOMPARE(screen->shownPanel(), std::optional(MeetingPanel::transcript));
            QVERIFY(screen->sidePanel()->findChild<MeetingTranscript *>());
            QCOMPARE(screen->sidePanel()->width(), MeetingCall::kPanelWidth + 12);
            QVERIFY(
                m_analytics.contains(QStringLiteral("capture transcript_opened surface=panel")) ||
                !m_analytics.filter(QStringLiteral("transcript_opened")).isEmpty());
            // Narrowed: hidden, remembered; widened again: back.
            m_host->resize(899, 700);
            QTRY_VERIFY(!screen->sidePanel()->isVisible());
            QCOMPARE(screen->panel(), std::optional(MeetingPanel::transcript));
            m_host->resize(900, 700);
            QTRY_VERIFY(screen->sidePanel()->isVisible());
        } else {
            QVERIFY(screen->sheet()->findChild<MeetingTranscript *>());
            QCOMPARE(screen->sheet()->fraction(), CallResizableSheet::kInitial);
            QCOMPARE(screen->sheet()->height(), int(700 * CallResizableSheet::kInitial));
        }
    }

    // On a narrow window the transcript and the chat open as sheets that
    // report the surface "sheet"; the room's content lies inside the mute keys.
    void narrowSheetsReportTheirSurface()
    {
        route(800);
        QVERIFY(m_rig->startMeeting());
        MeetingCall *screen = enter();
        QVERIFY(screen && screen->connectedLayout());
        auto *keys = screen->findChild<CallMicKeys *>();
        QVERIFY(keys && keys->isAncestorOf(screen->waitCall()));
        QVERIFY(!keys->isAncestorOf(screen->header()));

        auto *transcript =
            screen->findChild<CallGlassIconButton *>(QStringLiteral("meetingTranscriptButton"));
        QVERIFY(transcript);
        QTest::mouseClick(transcript->button(), Qt::LeftButton);
        QVERIFY(screen->sheet() && screen->sheet()->findChild<MeetingTranscript *>());
        QVERIFY(m_analytics.contains(QStringLiteral("capture transcript_opened surface=sheet")));

        // The call has a chat feed: the header's chat button opens the chat.
        auto *chat = screen->findChild<CallChatButton *>();
        QVERIFY(chat);
        QTest::mouseClick(chat->button()->button(), Qt::LeftButton);
        QVERIFY(
            m_analytics.contains(QStringLiteral("capture ui_control screen=meeting,control=chat")));
        // The chat's sheet takes the transcript's place.
        QCOMPARE(screen->findChildren<CallResizableSheet *>().size(), 1);
        QVERIFY(screen->sheet() && screen->sheet()->findChild<CallChatPanel *>());
        QVERIFY(m_analytics.contains(QStringLiteral("capture call_chat_opened surface=sheet")));
        QVERIFY(!m_analytics.filter(QStringLiteral("call_chat_opened surface=panel")).size());
    }

    // The audio-only mode reports leaving it only when it was on.
    void onTheGoExitWhileOffReportsNothing()
    {
        CallOnTheGo::instance().exit();
        CallOnTheGo::instance().reset();
        QVERIFY(!CallOnTheGo::instance().active());
        QVERIFY(m_analytics.filter(QStringLiteral("on_the_go")).isEmpty());
    }

    void panelToggling_data()
    {
        QTest::addColumn<int>("shown"); // -1 none
        QTest::addColumn<int>("opened");
        QTest::addColumn<int>("expected");
        const int none = -1, chat = int(MeetingPanel::chat), tr = int(MeetingPanel::transcript);
        QTest::addRow("transcript while none") << none << tr << tr;
        QTest::addRow("transcript while transcript closes") << tr << tr << none;
        QTest::addRow("chat while transcript switches") << tr << chat << chat;
        QTest::addRow("chat while chat closes") << chat << chat << none;
        QTest::addRow("transcript while chat switches") << chat << tr << tr;
    }
    // Through the screen itself on a wide window.
    void panelToggling()
    {
        QFETCH(int, shown);
        QFETCH(int, opened);
        QFETCH(int, expected);
        auto value = [](int v) {
            return v < 0 ? std::optional<MeetingPanel>() : std::optional(MeetingPanel(v));
        };
        QCOMPARE(MeetingCall::toggled(value(shown), MeetingPanel(opened)), value(expected));
        route(1200);
        QVERIFY(m_rig->startMeeting());
        MeetingCall *screen = enter();
        auto open = [screen](MeetingPanel p) {
            if (p == MeetingPanel::chat)
                screen->openChat(QStringLiteral("sheet"));
            else
                screen->openTranscript(QStringLiteral("sheet"));
        };
        if (shown >= 0)
            open(MeetingPanel(shown));
        open(MeetingPanel(opened));
        QCOMPARE(screen->shownPanel(), value(expected));
        QCOMPARE(screen->sidePanel()->isVisible(), expected >= 0);
        if (expected >= 0) {
            auto *segments = screen->sidePanel()->findChild<KitChoiceSegments *>();
            QCOMPARE(segments->selectedIndex(), expected == int(MeetingPanel::transcript) ? 0 : 1);
            const char *content =
                expected == int(MeetingPanel::chat) ? "CallChatPanel" : "MeetingTranscript";
            QVERIFY(screen->sidePanel()->findChild<QWidget *>(QString::fromLatin1(content)));
        }
    }

    // The selector switches the panel with a real click.
    void selectorSwitchesThePanel()
    {
        route(1200);
        QVERIFY(m_rig->startMeeting());
        MeetingCall *screen = enter();
        screen->openTranscript(QStringLiteral("sheet"));
        auto *segments = screen->sidePanel()->findChild<KitChoiceSegments *>();
        QTest::mouseClick(segments->segment(1), Qt::LeftButton);
        QCOMPARE(screen->panel(), std::optional(MeetingPanel::chat));
        QTRY_VERIFY(screen->sidePanel()->findChild<CallChatPanel *>());
        QVERIFY(!screen->sidePanel()->findChild<MeetingTranscript *>());
    }

    void overlays_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("captions");
        QTest::addColumn<bool>("toasts");
        QTest::addRow("none") << -1 << true << true;
        QTest::addRow("transcript") << int(MeetingPanel::transcript) << false << true;
        QTest::addRow("chat") << int(MeetingPanel::chat) << true << false;
    }
    void overlays()
    {
        QFETCH(int, shown);
        QFETCH(bool, captions);
        QFETCH(bool, toasts);
        const auto panel =
            shown < 0 ? std::optional<MeetingPanel>() : std::optional(MeetingPanel(shown));
        QCOMPARE(MeetingCall::showsCaptions(true, panel), captions);
        QCOMPARE(MeetingCall::showsToasts(true, true, panel), toasts);
        // Never without their sources, and no toasts with "chatPopups" off.
        QVERIFY(!MeetingCall::showsCaptions(false, panel));
        QVERIFY(!MeetingCall::showsToasts(false, true, panel));
        QVERIFY(!MeetingCall::showsToasts(true, false, panel));
    }

    // Elapsed time from the local join, never negative; the head count
    // follows the room on the next tick; the recording indicator shows.
    void headerStatus()
    {
        route();
        QVERIFY(m_rig->startMeeting());
        FakeRoom *room = m_rig->room();
        room->localParticipant()->applyJoinedAt(m_rig->clock.now().addSecs(-65));
        MeetingCall *screen = enter();
        QCOMPARE(screen->header()->status(), QStringLiteral("1:05 · 1 person"));
        room->addRemote(QStringLiteral("2#b"));
        m_rig->clock.advance(1000);
        QCOMPARE(screen->header()->status(), QStringLiteral("1:06 · 2 people"));
        // A join time ahead of the clock reads zero.
        room->localParticipant()->applyJoinedAt(m_rig->clock.now().addSecs(30));
        m_rig->clock.advance(1000);
        QCOMPARE(screen->elapsedSeconds(), 0);
        QCOMPARE(screen->header()->status(), QStringLiteral("0:00 · 2 people"));
        room->setRecordingNow(true);
        m_rig->clock.advance(1000);
        QCOMPARE(QString::fromLatin1(screen->header()->indicator()->metaObject()->className()),
                 QStringLiteral("zel::RecordingIndicator"));
    }

    // The back action pops one route and reports "back"; the call stays.
    void backKeepsTheCall()
    {
        route();
        QVERIFY(m_rig->startMeeting());
        MeetingCall *screen = enter();
        QVERIFY(screen->header()->backButton());
        QTest::mouseClick(screen->header()->backButton(), Qt::LeftButton);
        QCOMPARE(ZelRouter::instance().stack().size(), 1);
        QVERIFY(m_rig->kit->IsActiveCall());
        QTRY_VERIFY(
            m_analytics.contains(QStringLiteral("capture ui_control screen=meeting,control=back")));
    }

    // The navigator's first and tail pops and their skipped reports.
    void endNavigator()
    {
        route();
        ZelRouter &router = ZelRouter::instance();
        ManualClock clock;
        {
            // A first pop that leaves the screen in place: the tail pops again.
            router.push(QStringLiteral("/other"));
            router.push(QStringLiteral("/other"));
            CallEndNavigator navigator(router, clock);
            navigator.onCallEnded([] { return true; });
            QCOMPARE(router.stack().size(), 2);
            QVERIFY(navigator.pending());
            clock.advance(999);
            QCOMPARE(router.stack().size(), 2);
            clock.advance(1);
            QCOMPARE(router.stack().size(), 1);
            QVERIFY(!navigator.pending());
        }
        {
            // The tail finds nothing to pop: reported with "tail".
            router.push(QStringLiteral("/other"));
            CallEndNavigator navigator(router, clock);
            navigator.onCallEnded([] { return true; });
            clock.advance(1000);
            QCOMPARE(router.stack().size(), 1);
            QTRY_VERIFY(
                m_analytics.contains(QStringLiteral("capture call_end_pop_skipped stage=tail")));
        }
        {
            // Nothing to pop at first: reported with "first", no timer.
            CallEndNavigator navigator(router, clock);
            navigator.onCallEnded([] { return true; });
            QVERIFY(!navigator.pending());
            QTRY_VERIFY(
                m_analytics.contains(QStringLiteral("capture call_end_pop_skipped stage=first")));
        }
        {
            // A screen already gone: nothing at all; a disposed navigator: no tail.
            router.push(QStringLiteral("/other"));
            CallEndNavigator gone(router, clock);
            gone.onCallEnded([] { return false; });
            QCOMPARE(router.stack().size(), 2);
            router.push(QStringLiteral("/other"));
            CallEndNavigator disposed(router, clock);
            disposed.onCallEnded([] { return true; });
            disposed.dispose();
            clock.advance(2000);
            QCOMPARE(router.stack().size(), 2);
        }
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void sheetRelease_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<double>("velocity");
        QTest::addColumn<double>("expected"); // -1 closes
        QTest::newRow("below 40 %") << 0.39 << 0.0 << -1.0;
        QTest::addRow("fast down") << 0.7 << 901.0 << -1.0;
        QTest::addRow("fling up") << 0.5 << -501.0 << 0.94;
        QTest::addRow("slow up") << 0.5 << -499.0 << 0.62;
        QTest::newRow("above 78 %") << 0.79 << 0.0 << 0.94;
        QTest::newRow("at 78 %") << 0.78 << 0.0 << 0.62;
        QTest::newRow("40 % stays") << 0.4 << 0.0 << 0.62;
    }
    void sheetRelease()
    {
        QFETCH(double, fraction);
        QFETCH(double, velocity);
        QFETCH(double, expected);
        const std::optional<double> target = CallResizableSheet::released(fraction, velocity);
        QCOMPARE(target.value_or(-1.0), expected);
    }

    // Real drags on the strip of a sheet in a 1000 px high window.
    void sheetGestures()
    {
        ManualClock clock;
        QWidget window;
        window.resize(400, 1000);
        int closed = 0;
        auto *sheet = new CallResizableSheet(
            new QLabel("content"), [&closed] { ++closed; }, clock, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(sheet->height(), 620);
        // A tap toggles between 94 % and 62 %.
        QTest::mouseClick(sheet->strip(), Qt::LeftButton);
        QCOMPARE(sheet->fraction(), 0.94);
        QTest::mouseClick(sheet->strip(), Qt::LeftButton);
        QCOMPARE(sheet->fraction(), 0.62);
        // A slow drag up to 80 % snaps to 94 %.
        drag(sheet, clock, -180, 6, 200);
        QCOMPARE(sheet->fraction(), 0.94);
        // A slow drag down to 70 % snaps to 62 %.
        drag(sheet, clock, 240, 6, 200);
        QCOMPARE(sheet->fraction(), 0.62);
        // A quick flick up of 60 px in 60 ms (1000 px/s) opens to 94 %.
        drag(sheet, clock, -60, 3, 20);
        QCOMPARE(sheet->fraction(), 0.94);
        QTRY_COMPARE(sheet->height(), 940);
        QCOMPARE(closed, 0);
        // Dragged below 40 % and released: closes.
        drag(sheet, clock, 600, 6, 200);
        QCOMPARE(closed, 1);
        // Never dragged past 20 %.
        QCOMPARE(CallResizableSheet::dragged(0.3, 500, 1000), 0.2);
        QCOMPARE(CallResizableSheet::dragged(0.9, -500, 1000), 0.94);
    }

    // The header's actions: the captions switch first in every call (with or
    // without a transcript), the live transcript, the chat when the call has
    // one, and no devices button (the more menu has the devices).
    void headerActions_data()
    {
        QTest::addColumn<bool>("withActor");
        QTest::addColumn<QStringList>("actions");
        QTest::addRow("a meeting with its transcript and chat")
            << true
            << QStringList{"zel::CaptionsToggleButton", "zel::CallGlassIconButton",
                           "zel::CallChatButton"};
        QTest::addRow("a call without a transcript")
            << false << QStringList{"zel::CaptionsToggleButton", "zel::CallGlassIconButton"};
    }
    void headerActions()
    {
        QFETCH(bool, withActor);
        QFETCH(QStringList, actions);
        route(1000, 700);
        CallOptions options = CallKitRig::chatMeeting();
        if (!withActor)
            options.actorId.clear();
        QVERIFY(m_rig->startMeeting(options));
        QCOMPARE(bool(m_rig->kit->transcriptSession()), withActor);
        MeetingCall *screen = enter(options);
        QVERIFY(screen && screen->connectedLayout());
        QStringList shown;
        for (QWidget *action : screen->header()->actions())
            shown << QString::fromLatin1(action->metaObject()->className());
        QCOMPARE(shown, actions);
        QCOMPARE(screen->header()->actions().at(1)->objectName(),
                 QStringLiteral("meetingTranscriptButton"));
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("meetingDevicesButton")));
        for (auto *button : screen->header()->findChildren<CallGlassIconButton *>())
            QVERIFY(button->controlName() != QStringLiteral("devices"));
        // The captions overlay only with a transcript to read.
        QCOMPARE(bool(screen->captions()), withActor);

        // A click on the switch turns the captions on and off.
        auto *toggle = qobject_cast<CaptionsToggleButton *>(screen->header()->actions().at(0));
        QVERIFY(toggle);
        const bool before = m_rig->kit->captionSettings().visible();
        QCOMPARE(toggle->isOn(), before);
        QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(22, 22));
        QTRY_COMPARE(m_rig->kit->captionSettings().visible(), !before);
        QCOMPARE(toggle->isOn(), !before);
        QTRY_VERIFY(m_analytics.filter(QStringLiteral("captions_toggled")).size() == 1);
        QVERIFY(screen->window()->grab().save(
            shotPath(withActor ? QStringLiteral("meeting_header.png")
                               : QStringLiteral("meeting_header_no_transcript.png"))));
        QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(22, 22));
        QTRY_COMPARE(m_rig->kit->captionSettings().visible(), before);
    }

    // The more menu's devices entry opens the picker on the call: a switch
    // reaches the room, and unplugging the device in use falls back to the
    // default one with a toast.
    void moreMenuOpensThePicker()
    {
        // Screens of earlier tests are gone before the device set comes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        engine::ChannelBus bus;
        SyntheticMediaStack stack(bus.platformSide());
        AppBinding::setMessenger(bus.clientSide());
        QStringList toasts;
        AppToast::setPresenter([&toasts](QWidget *, const QString &m) { toasts << m; });
        route();
        QVERIFY(m_rig->startMeeting());
        MeetingCall *screen = enter();
        QVERIFY(screen && screen->connectedLayout());
        QVERIFY(screen->devices());
        // The screen's own first listing is done.
        QTRY_COMPARE(screen->devices()->devices(CallDeviceKind::output).size(), 1);
        QCOMPARE(screen->devices()->devices(CallDeviceKind::mic).size(), 2);
        ButtonsBar *bar = screen->stage()->buttonsBar();
        QVERIFY(bar);
        QSignalSpy listed(screen->devices(), &CallDevicesController::changed);
        QTest::mouseClick(bar->more(), Qt::LeftButton);
        QTRY_COMPARE(ZelModalSheet::openSheets(m_host.get()).size(), 1);
        QPointer<ZelModalSheet> menuSheet = ZelModalSheet::openSheets(m_host.get()).at(0);
        auto *menu = qobject_cast<BottomActionSheet *>(menuSheet->content());
        QVERIFY(menu);
        MenuItemView *entry = nullptr;
        for (MenuItemView *view : menu->currentPanel()->entries())
            if (view->item().title == QStringLiteral("Audio & video"))
                entry = view;
        QVERIFY(entry);
        QTest::mouseClick(entry, Qt::LeftButton);
        QTRY_VERIFY(!menuSheet || menuSheet->isClosed());
        // The picker's own listing is done before anything is plugged.
        QTRY_COMPARE(listed.count(), 1);
        CallDevicePickerPanel *panel = nullptr;
        QTRY_VERIFY([&] {
            const auto sheets = ZelModalSheet::openSheets(m_host.get());
            panel = sheets.size() == 1
                        ? qobject_cast<CallDevicePickerPanel *>(sheets.at(0)->content())
                        : nullptr;
            return panel != nullptr;
        }());
        QTRY_VERIFY(
            m_analytics.contains(QStringLiteral("capture call_device_picker_opened surface=call")));
        QTRY_VERIFY(panel->field(CallDeviceKind::mic)->isFieldEnabled());
        CallDeviceField *mic = panel->field(CallDeviceKind::mic);
        QTest::mouseClick(mic->dropField(), Qt::LeftButton);
        QVERIFY(mic->menu());
        QTest::mouseClick(mic->menu()->entries().at(1), Qt::LeftButton);
        QTRY_COMPARE(m_rig->room()->audioInput(), QStringLiteral("mic-usb"));

        QTRY_VERIFY(stack.changesListened());
        stack.unplug(QStringLiteral("mic-usb"));
        QTRY_COMPARE(toasts, QStringList{"Microphone disconnected. Using the default one."});
        QCOMPARE(m_rig->room()->audioInput(), QStringLiteral("mic-default"));
        QTRY_COMPARE(panel->field(CallDeviceKind::mic)->shownText(),
                     QStringLiteral("Default microphone"));

        // The last microphone goes: no default is announced; the microphone
        // is turned off the way its button turns it off, and the user told.
        QCoro::waitFor(m_rig->kit->setMicrophoneEnabledFixIOS(true));
        QTRY_VERIFY(m_rig->room()->localParticipant()->isMicrophoneEnabled());
        stack.unplug(QStringLiteral("mic-default"));
        QTRY_COMPARE(toasts, (QStringList{"Microphone disconnected. Using the default one.",
                                          "Microphone off"}));
        QTRY_VERIFY(!m_rig->room()->localParticipant()->isMicrophoneEnabled());

        // The screen goes before the device set it listens to.
        ZelModalSheet::openSheets(m_host.get()).at(0)->dismiss();
        QTRY_VERIFY(ZelModalSheet::openSheets(m_host.get()).isEmpty());
        ZelRouter::instance().resetForTest();
        m_host.reset();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppToast::setPresenter({});
        AppBinding::setMessenger(nullptr);
    }

    // The wake lock: inhibited on entry, released on leave, against the fake
    // service; without the service nothing fails.
    void wakeLock()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY2(bus.isConnected(), "the test runs on a session bus of its own");
        {
            LogRecorder logs;
            ScreenWakeLock lock;
            QSignalSpy settled(&lock, &ScreenWakeLock::settled);
            lock.acquire();
            QVERIFY(settled.wait(5000));
            QVERIFY(!lock.cookie());
            QCOMPARE(logs.count(QStringLiteral("No screen saver service")), 1);
            lock.release();
        }
        FakeScreenSaver saver(bus);
        QVERIFY(saver.publish());
        route();
        QVERIFY(m_rig->startMeeting());
        enter();
        // The bus answers through another process: under a loaded machine
        // that takes longer than the usual wait.
        QTRY_COMPARE_WITH_TIMEOUT(saver.inhibits, 1, kBusMs);
        QCOMPARE(saver.lastApplication, QStringLiteral("zelvaro"));
        QTRY_COMPARE_WITH_TIMEOUT(saver.held.size(), 1, kBusMs);
        ZelRouter::instance().pop();
        QTRY_COMPARE_WITH_TIMEOUT(saver.releases, 1, kBusMs);
        QVERIFY(saver.held.isEmpty());
        // Released before the answer came: the cookie is handed back on arrival.
        {
            ScreenWakeLock lock;
            QSignalSpy settled(&lock, &ScreenWakeLock::settled);
            lock.acquire();
            lock.release();
            QVERIFY(settled.wait(kBusMs));
            QTRY_COMPARE_WITH_TIMEOUT(saver.releases, 2, kBusMs);
            QVERIFY(saver.held.isEmpty());
        }
        // Gone before the answer came (a screen closed at once): still handed back.
        {
            auto lock = std::make_unique<ScreenWakeLock>();
            lock->acquire();
            lock.reset();
        }
        QTRY_COMPARE_WITH_TIMEOUT(saver.inhibits, 3, kBusMs);
        QTRY_COMPARE_WITH_TIMEOUT(saver.releases, 3, kBusMs);
        QVERIFY(saver.held.isEmpty());
    }
};

QTEST_MAIN(TestMeetingCall)
#include "tst_meeting_call.moc"
