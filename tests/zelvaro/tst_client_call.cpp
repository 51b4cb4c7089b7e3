// A meeting call in the client as the program composes it: the engine that
// the entry installed joins the chat's room on the dev server; a second
// participant (another user's room of our own) sees the client attributes, a
// raised hand and a reaction; a scripted participant's screen share takes the
// spotlight; the settings screen's report reads the connected state; another
// chat's call button or event's Join while a meeting runs opens that meeting;
// and no room token reaches a log line, the stored diagnostics or an
// analytics event.
#include "client_start.h"
#include "client_views.h"
#include "dev_server_fixture.h"
#include "engine_window.h"
#include "in_process_client.h"

#include "api/http/request_factory.h"
#include "api/rpc/api_config.h"
#include "api/rpc/rpc_actor.h"
#include "core/analytics/call/call_diagnostics.h"
#include "core/analytics/call/call_telemetry_session.h"
#include "core/analytics/zel_analytics.h"
#include "core/callkit/call_kit_seam.h"
#include "core/callkit/engine/call_kit.h"
#include "core/callkit/engine/call_kit_active_call.h"
#include "core/callkit/media/call_media_session.h"
#include "core/callkit/room/dev_room.h"
#include "core/routing/zel_router.h"
#include "core/storage/storage.h"
#include "fake_analytics_client.h"
#include "kit_list_row.h"
#include "models/participant_metadata.h"
#include "providers/zel.h"
#include "room_hub.h"
#include "screens/chat/chat_screen.h"
#include "screens/event/event_screen.h"
#include "screens/meeting/captions/live_captions_overlay.h"
#include "screens/meeting/controls/button_more.h"
#include "screens/meeting/devices/call_device_picker.h"

#include "mapped_library.h"
#include "screens/meeting/meeting_call.h"
#include "screens/meeting/preview/meeting_preview.h"
#include "screens/meeting/preview/preview_controls.h"
#include "screens/meeting/preview/preview_widget.h"
#include "screens/meeting/stage/call_stage_header.h"
#include "screens/meeting/video/buttons_bar.h"
#include "screens/meeting/video/call_widget.h"
#include "screens/meeting/wait_call_user.h"
#include "screens/settings/settings_body.h"
#include "screens/settings/settings_screen.h"
#include "stderr_capture.h"
#include "utils/logger.h"
#include "widgets/sheets/bottom_action_sheet.h"
#include "widgets/sheets/menu_item.h"
#include "widgets/zel_modal_sheet.h"

#include <QCoro/QCoroTask>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;
using zeldev::Json;
using zeltest::onTop;

namespace {

constexpr int kStartMs = 90000; // a sanitized build starts slowly
constexpr int kFlowMs = 30000;

const QString kWorkspace = QStringLiteral("ws-acme");
const QString kGroupChat = QStringLiteral("acme-group-design");
const QString kP2pChat = QStringLiteral("acme-p2p-1-2");

struct Done
{
    bool done = false;
    QString error;
};

QCoro::Task<> run(QCoro::Task<> task, Done *out)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        out->error = QString::fromUtf8(e.what());
    }
    out->done = true;
}

ParticipantMetadata metadataOf(const Participant *p)
{
    return CallKit::participantMetadataParse(p ? p->metadata() : QString());
}

} // namespace

class TestClientCall : public QObject
{
    Q_OBJECT

    std::unique_ptr<StderrCapture> m_stderr;
    std::unique_ptr<zeldev::DevServerFixture> m_server;
    std::unique_ptr<zeldev::TestClient> m_alice;
    std::unique_ptr<zeldev::TestClient> m_peer;
    QTemporaryDir m_home;
    std::unique_ptr<EngineWindow> m_window;
    std::unique_ptr<DevRoom> m_peerRoom;
    // Calls of the first meeting's end hook; the call outlives the function
    // that starts it.
    int m_ended = 0;
    QStringList m_analytics;
    QList<LogRecord> m_logs;
    int m_logListener = 0;

    QString aliceIdentity() const
    {
        LocalParticipant *local = CallKit::instance().room()->localParticipant();
        return local ? local->identity() : QString();
    }
    RemoteParticipant *aliceSeenByPeer() const
    {
        return m_peerRoom ? m_peerRoom->remoteParticipant(aliceIdentity()) : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_stderr = std::make_unique<StderrCapture>();
        const QString started =
            zeltest::startClient(m_server, m_alice, m_home, m_window, 1, kWorkspace);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QVERIFY2(zeltest::waitForRealtime(kStartMs), "the realtime socket did not connect");
        QTRY_VERIFY_WITH_TIMEOUT(zeltest::homeScreen(), kStartMs);
        QTRY_VERIFY_WITH_TIMEOUT(zelNotifier().state().workspace, kStartMs);
        // Analytics without a key sends nothing; a recording client shows what is reported.
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_analytics));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
        m_logListener = Logger::addListener([this](const LogRecord &r) { m_logs << r; });
        m_peer = std::make_unique<zeldev::TestClient>(*m_server);
        QVERIFY(!m_peer->signIn(3).isEmpty());
    }

    void cleanupTestCase()
    {
        Logger::removeListener(m_logListener);
        if (m_peerRoom)
            QCoro::waitFor(m_peerRoom->dispose());
        m_peerRoom.reset();
        // Every media session (the client's and Chiara's) has closed.
        QTRY_COMPARE_WITH_TIMEOUT(DevRoom::mediaSessions(), 0, 30000);
        m_window.reset();
        m_peer.reset();
        m_alice.reset();
        m_server.reset();
    }

    // The program installed the engine where the core reads the call state;
    // nothing is active before a call.
    void engineIsInstalledAndIdle()
    {
        CallKit &kit = CallKit::instance();
        QCOMPARE(&CallKitSeam::instance(), static_cast<CallKitSeam *>(&kit));
        QVERIFY(!kit.IsActiveCall());
        QCOMPARE(CallKitActiveCall().activeActorId(), std::nullopt);
        auto *mini = m_window->findChild<QWidget *>(QStringLiteral("MeetingMiniWidget"));
        QVERIFY(mini);
        QVERIFY(!mini->isVisible());
        // The media stack's implementation and its multimedia module wait for
        // their first use (the device picker below).
        QVERIFY(!zeltest::libraryMapped(QStringLiteral("media_stack_impl")));
    }

    // A meeting from a chat joins the chat's room, and every reader of the
    // call state sees it.
    void chatMeetingJoinsTheRoom()
    {
        CallKit &kit = CallKit::instance();
        // What the chat header hands the meeting screen: both choices off.
        CallOptions options;
        options.actorId = kGroupChat;
        options.workspaceId = kWorkspace;
        options.title = QStringLiteral("Design");
        options.onCallEnded = [this] { ++m_ended; };
        Done started;
        auto t = run(kit.startCall(options), &started);
        QTRY_VERIFY_WITH_TIMEOUT(started.done, kFlowMs);
        QVERIFY2(started.error.isEmpty(), qPrintable(started.error));
        QTRY_VERIFY_WITH_TIMEOUT(kit.IsActiveCall(), kFlowMs);
        QCOMPARE(m_ended, 0);
        QCOMPARE(kit.telemetry()->kind(), QStringLiteral("meeting"));
        QCOMPARE(kit.options().callId.size(), 36);
        QVERIFY(aliceIdentity().startsWith(QStringLiteral("1#")));
        // The server's record of the room has the client in it.
        const Json state = m_alice
                               ->control(QStringLiteral("/_test/room/state"),
                                         Json{{"room", kGroupChat.toStdString()}})
                               .json;
        QVERIFY2(state.dump().find(aliceIdentity().toStdString()) != std::string::npos,
                 state.dump().c_str());
        // The core's seam, the session notifier, the mini window and the
        // event screen's facade all read the running engine.
        QVERIFY(CallKitSeam::instance().IsActiveCall());
        QVERIFY(!zelNotifier().onSessionExpired());
        auto *mini = m_window->findChild<QWidget *>(QStringLiteral("MeetingMiniWidget"));
        QTRY_VERIFY(mini->isVisible());
        kit.setIsFullScreen(true);
        QVERIFY(!mini->isVisible());
        kit.setIsFullScreen(false);
        QVERIFY(mini->isVisible());
        QCOMPARE(CallKitActiveCall().activeActorId(), std::optional<QString>(kGroupChat));
        // The microphone was asked off after the join.
        QTRY_VERIFY(!kit.room()->localParticipant()->isMicrophoneEnabled());
    }

    // Chiara (a member of the chat) joins the same room with a room of her own and sees the
    // client's attributes, its raised hand and its reaction; her own hand reaches the engine.
    void secondParticipantSeesAttributesHandAndReaction()
    {
        CallKit &kit = CallKit::instance();
        QVERIFY(kit.IsActiveCall());
        const Json reply = m_peer
                               ->rpc(QStringLiteral("meet/token/create"),
                                     Json{{"accId", kWorkspace.toStdString()},
                                          {"actorId", kGroupChat.toStdString()}})
                               .json;
        QVERIFY2(reply.contains("result") && reply["result"].contains("token"),
                 reply.dump().c_str());
        const QString token = QString::fromStdString(reply["result"]["token"].get<std::string>());
        QVERIFY(!token.isEmpty());
        m_peerRoom = std::make_unique<DevRoom>(RoomOptions{}, m_server->tls());
        // Her media runs in the client's own media component, on the test
        // devices: she talks at another pitch, so what she hears is the client.
        m_peerRoom->setMediaFactory(&CallMediaSession::open);
        QCoro::waitFor(m_peerRoom->setAudioInput(QStringLiteral("tone:660")));
        const QString url = zelNotifier().state().workspace->config->livekitUrl;
        Done joined;
        auto t = run(m_peerRoom->connect(url, token, {true, false, false}), &joined);
        QTRY_VERIFY_WITH_TIMEOUT(joined.done, kFlowMs);
        QVERIFY2(joined.error.isEmpty(), qPrintable(joined.error));
        QTRY_VERIFY_WITH_TIMEOUT(aliceSeenByPeer(), kFlowMs);
        // The engine heard him join.
        QTRY_COMPARE(kit.room()->remoteParticipants().size(), 1);

        QTRY_VERIFY_WITH_TIMEOUT(
            aliceSeenByPeer()->attributes().contains(QStringLiteral("zel.client")), kFlowMs);
        const RoomAttributes attributes = aliceSeenByPeer()->attributes();
        QCOMPARE(attributes.value(QStringLiteral("zel.client")), QStringLiteral("linux"));
        QCOMPARE(attributes.value(QStringLiteral("zel.form")), QStringLiteral("desktop"));
        QVERIFY(!attributes.value(QStringLiteral("zel.app")).isEmpty());
        if (attributes.contains(QStringLiteral("zel.region")))
            QVERIFY(QRegularExpression(QStringLiteral("^[A-Z]{2}$"))
                        .match(attributes.value(QStringLiteral("zel.region")))
                        .hasMatch());
        // The server binds the user; the client cannot overwrite it.
        QCOMPARE(attributes.value(QStringLiteral("userId")), QStringLiteral("1"));

        Done hand;
        auto t2 = run(kit.localParticipantRaisedHand(true), &hand);
        QTRY_VERIFY_WITH_TIMEOUT(metadataOf(aliceSeenByPeer()).reactions.raisedHand, kFlowMs);

        Done reaction;
        auto t3 = run(kit.localParticipantAddGlobalReaction(QStringLiteral("👏")), &reaction);
        QTRY_VERIFY_WITH_TIMEOUT(!metadataOf(aliceSeenByPeer()).reactions.globalReactions.isEmpty(),
                                 kFlowMs);
        const auto item = metadataOf(aliceSeenByPeer()).reactions.globalReactions.first();
        QCOMPARE(item.emoji, QStringLiteral("👏"));
        QVERIFY(item.id.startsWith(QStringLiteral("👏-")));
        QVERIFY(metadataOf(aliceSeenByPeer()).reactions.raisedHand);

        // Chiara raises her hand: the engine counts it.
        const QString peerIdentity = m_peerRoom->localParticipant()->identity();
        ParticipantMetadata hers;
        hers.reactions.raisedHand = true;
        Done peerHand;
        auto t4 = run(m_peerRoom->localParticipant()->setMetadata(
                          QString::fromStdString(hers.toJson().dump())),
                      &peerHand);
        QTRY_VERIFY_WITH_TIMEOUT(kit.raisedHands().contains(peerIdentity), kFlowMs);
    }

    // A scripted participant that shares its screen takes the spotlight; its
    // leaving gives it back.
    void scriptedScreenShareTakesTheSpotlight()
    {
        CallKit &kit = CallKit::instance();
        m_alice->control(QStringLiteral("/_test/room/participant"),
                         Json{{"room", kGroupChat.toStdString()},
                              {"identity", "presenter-1"},
                              {"name", "Presenter"},
                              {"tracks", Json::array({Json{{"source", "screenShare"}}})}});
        QTRY_VERIFY_WITH_TIMEOUT(kit.selectedParticipant().identity == QLatin1String("presenter-1"),
                                 kFlowMs);
        QVERIFY(kit.selectedParticipant().screenShare);
        QVERIFY(kit.selectedParticipant().participant);
        QCOMPARE(kit.screenSharers(), QStringList{QStringLiteral("presenter-1")});
        m_alice->control(QStringLiteral("/_test/room/participant/remove"),
                         Json{{"room", kGroupChat.toStdString()}, {"identity", "presenter-1"}});
        QTRY_VERIFY_WITH_TIMEOUT(kit.selectedParticipant().isNone(), kFlowMs);
        QVERIFY(kit.screenSharers().isEmpty());
    }

    // The mute key's request goes through the engine's microphone pipeline:
    // applied, confirmed and reported; Chiara hears the client, then no more.
    void microphoneTogglesReachThePeer()
    {
        CallKit &kit = CallKit::instance();
        QVERIFY(kit.IsActiveCall());
        QVERIFY(aliceSeenByPeer());
        for (const bool on : {true, false}) {
            const int analyticsBefore = int(m_analytics.size());
            Done toggled;
            auto t = run(kit.setMicrophoneEnabledFixIOS(on, MicrophoneRequestOrigin::keyboard),
                         &toggled);
            QTRY_VERIFY_WITH_TIMEOUT(toggled.done, kFlowMs);
            QVERIFY2(toggled.error.isEmpty(), qPrintable(toggled.error));
            QCOMPARE(kit.room()->localParticipant()->isMicrophoneEnabled(), on);
            QVERIFY(!kit.microphoneIntents().pending());
            QTRY_VERIFY_WITH_TIMEOUT(
                aliceSeenByPeer() && aliceSeenByPeer()->isMicrophoneEnabled() == on, kFlowMs);
            // What Chiara plays: the client's test tone, then silence.
            const auto heard = [this] {
                auto *media = static_cast<CallMediaSession *>(m_peerRoom->roomMedia());
                return media ? QCoro::waitFor(media->link().media().probeOutput(500))
                             : CallMediaChannel::OutputProbe{};
            };
            // The first sound of the process also loads the codecs, which a
            // loaded machine can take long over.
            if (on)
                QTRY_VERIFY_WITH_TIMEOUT(qAbs(heard().frequency - 440) <= 10, 3 * kFlowMs);
            else
                QTRY_VERIFY_WITH_TIMEOUT(heard().level < 0.003, kFlowMs);
            // The operation's outcome is in the diagnostics ring.
            const auto entries = CallDiagnostics::instance().snapshot();
            QVERIFY(!entries.isEmpty());
            bool succeeded = false;
            for (auto it = entries.rbegin(); it != entries.rend() && !succeeded; ++it)
                succeeded = it->value("event", std::string()) == "mic_toggle_result" &&
                            it->value("result", std::string()) == "success";
            QVERIFY(succeeded);
            const QStringList reported = m_analytics.mid(analyticsBefore);
            QVERIFY2(!reported.filter(QStringLiteral("mic_state")).isEmpty(),
                     qPrintable(reported.join('\n')));
        }
    }

    // The settings screen's call-problem report reads the running call.
    void settingsReportReadsTheConnectedCall()
    {
        const int before = int(m_logs.size());
        ZelRouter::instance().push(QStringLiteral("/settings"));
        QTRY_VERIFY_WITH_TIMEOUT(onTop<SettingsScreen>(), kFlowMs);
        KitListRow *report =
            onTop<SettingsScreen>()->body()->row(QStringLiteral("report_call_problem"));
        QVERIFY(report);
        QTest::mouseClick(report, Qt::LeftButton, {}, QPoint(20, report->height() / 2));
        const auto reportLine = [this, before]() -> QString {
            for (int i = before; i < m_logs.size(); ++i)
                if (m_logs[i].message.startsWith(QLatin1String("call diagnostic report")))
                    return m_logs[i].message;
            return {};
        };
        QTRY_VERIFY_WITH_TIMEOUT(!reportLine().isEmpty(), kFlowMs);
        const QString line = reportLine();
        QVERIFY2(line.contains(QLatin1String("lk_connection_state=connected")), qPrintable(line));
        QVERIFY2(line.contains(QLatin1String("lk_local_participant=true")), qPrintable(line));
        QVERIFY2(line.contains(QLatin1String("mic_permission=granted")), qPrintable(line));
        ZelRouter::instance().pop();
    }

    // Ending the call: every reader sees it gone.
    void endingTheCall()
    {
        CallKit &kit = CallKit::instance();
        Done end;
        auto t = run(kit.endCall(), &end);
        QTRY_VERIFY_WITH_TIMEOUT(end.done, kFlowMs);
        QVERIFY(!kit.IsActiveCall());
        // The bounded teardown ran: the call's telemetry was taken out and
        // further microphone requests are refused.
        QVERIFY(!kit.telemetry());
        QVERIFY(kit.microphoneBlocked());
        QVERIFY(kit.ended());
        // The screen's end hook ran once.
        QCOMPARE(m_ended, 1);
        QCOMPARE(CallKitActiveCall().activeActorId(), std::nullopt);
        auto *mini = m_window->findChild<QWidget *>(QStringLiteral("MeetingMiniWidget"));
        QTRY_VERIFY(!mini->isVisible());
        // Chiara sees the client leave.
        QTRY_VERIFY_WITH_TIMEOUT(m_peerRoom->remoteParticipants().isEmpty(), kFlowMs);
    }

    // The chat's own header opens "/meeting": the connecting view, then the
    // room layout with the header's status line; back leaves the call running
    // for the mini window; ending the call pops the screen again.
    void meetingFromTheChatHeader()
    {
        CallKit &kit = CallKit::instance();
        QVERIFY(!kit.IsActiveCall());
        ZelRouter &router = ZelRouter::instance();
        const int depth = int(router.stack().size());
        std::shared_ptr<ZelActor> chat =
            QCoro::waitFor(RpcActor().actorGet(kWorkspace, kGroupChat));
        QVERIFY(chat);
        Routes::chat.push(nullptr, chat);
        QTRY_VERIFY_WITH_TIMEOUT(onTop<ChatScreen>(), kFlowMs);
        auto *video = onTop<ChatScreen>()->findChild<QWidget *>(QStringLiteral("chatVideoButton"));
        QVERIFY(video);
        QTest::mouseClick(video, Qt::LeftButton, {},
                          QPoint(video->width() / 2, video->height() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(onTop<MeetingCall>(), kFlowMs);
        QPointer<MeetingCall> screen = onTop<MeetingCall>();
        QCOMPARE(router.screenPath(), QStringLiteral("/meeting"));
        QVERIFY(!screen->connectedLayout());
        QCOMPARE(screen->header()->status(), QStringLiteral("Connecting…"));
        QCOMPARE(screen->header()->titleLabel()->text(), chat->title());
        QTRY_VERIFY_WITH_TIMEOUT(screen->connectedLayout(), kFlowMs);
        QVERIFY(kit.IsActiveCall());
        QCOMPARE(kit.options().actorId, kGroupChat);
        QVERIFY(kit.IsFullScreen());
        static const QRegularExpression status(
            QStringLiteral("^\\d+:\\d\\d · (1 person|\\d+ people)$"));
        QVERIFY2(status.match(screen->header()->status()).hasMatch(),
                 qPrintable(screen->header()->status()));
        // A group meeting rings nobody.
        QVERIFY(!screen->waitCall()->ringing());
        // The video stage shows the user's own tile first.
        QVERIFY(screen->stage());
        const QString own = QStringLiteral("CallParticipant_") + aliceIdentity();
        QTRY_VERIFY_WITH_TIMEOUT(screen->stage()->keys().value(0) == own, kFlowMs);
        QVERIFY(screen->stage()->tile(own)->options().local);
        // A call with an actor has captions: the switch leads the header and
        // the overlay lies on the stage.
        QVERIFY(screen->header()->findChild<CaptionsToggleButton *>());
        QVERIFY(screen->captions() && screen->stage()->isAncestorOf(screen->captions()));
        // The more menu's devices entry opens the Audio & video picker for the call.
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("meetingDevicesButton")));
        ButtonsBar *bar = screen->stage()->buttonsBar();
        QVERIFY(bar);
        const auto pickers = [&screen] {
            QList<ZelModalSheet *> out;
            for (ZelModalSheet *sheet : ZelModalSheet::openSheets(screen->window())) {
                if (qobject_cast<CallDevicePickerPanel *>(sheet->content()))
                    out << sheet;
                else
                    qWarning() << "another sheet is open:"
                               << sheet->content()->metaObject()->className();
            }
            return out;
        };
        QVERIFY(pickers().isEmpty());
        QTest::mouseClick(bar->more(), Qt::LeftButton);
        BottomActionSheet *menu = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (ZelModalSheet *sheet : ZelModalSheet::openSheets(screen->window()))
                    if (auto *m = qobject_cast<BottomActionSheet *>(sheet->content()))
                        menu = m;
                return menu != nullptr;
            }(),
            kFlowMs);
        MenuItemView *devices = nullptr;
        for (MenuItemView *view : menu->currentPanel()->entries())
            if (view->item().title == QStringLiteral("Audio & video"))
                devices = view;
        QVERIFY(devices);
        QTest::mouseClick(devices, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(pickers().size(), 1, kFlowMs);
        // Asking for the devices opened the media stack's implementation.
        QTRY_VERIFY_WITH_TIMEOUT(zeltest::libraryMapped(QStringLiteral("media_stack_impl")),
                                 kFlowMs);
        QTRY_VERIFY(
            m_analytics.contains(QStringLiteral("capture call_device_picker_opened surface=call")));
        pickers().at(0)->dismiss();
        QTRY_VERIFY(pickers().isEmpty());
        // Back: the chat again, the call still running, the mini window shown.
        QTest::mouseClick(screen->header()->backButton(), Qt::LeftButton);
        QTRY_VERIFY(onTop<ChatScreen>());
        QVERIFY(kit.IsActiveCall());
        auto *mini = m_window->findChild<QWidget *>(QStringLiteral("MeetingMiniWidget"));
        QTRY_VERIFY(mini->isVisible());
        // Back on the call (as the mini window does), then ended: the screen pops.
        const NavMeetingQ query(kit.options().title);
        const int generation = kit.callGeneration();
        Routes::meeting.push(&query, kit.options());
        QTRY_VERIFY(onTop<MeetingCall>());
        QTRY_VERIFY(!mini->isVisible());
        // The screen's two entry steps: it re-attaches to the running call.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(kit.callGeneration(), generation);
        Done end;
        auto t = run(kit.endCall(), &end);
        QTRY_VERIFY_WITH_TIMEOUT(end.done, kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(!onTop<MeetingCall>(), kFlowMs);
        QCOMPARE(router.screenPath(), QStringLiteral("/chat"));
        router.pop();
        QCOMPARE(int(router.stack().size()), depth);
    }

    // A one-to-one call from the chat header rings the peer through the
    // server; the peer joining hides the card; after the connection drops and
    // comes back, the new wait finds the peer present and places no second call.
    void outgoingCallRingsOnce()
    {
        CallKit &kit = CallKit::instance();
        ZelRouter &router = ZelRouter::instance();
        const int depth = int(router.stack().size());
        const int placedBefore =
            zeltest::recordedCount(*m_server, QStringLiteral("meet/call/create"));
        std::shared_ptr<ZelActor> chat = QCoro::waitFor(RpcActor().actorGet(kWorkspace, kP2pChat));
        QVERIFY(chat && chat->isP2pChat());
        Routes::chat.push(nullptr, chat);
        QTRY_VERIFY_WITH_TIMEOUT(onTop<ChatScreen>(), kFlowMs);
        auto *call = onTop<ChatScreen>()->findChild<QWidget *>(QStringLiteral("chatCallButton"));
        QTest::mouseClick(call, Qt::LeftButton, {}, QPoint(call->width() / 2, call->height() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(onTop<MeetingCall>(), kFlowMs);
        QPointer<MeetingCall> screen = onTop<MeetingCall>();
        QTRY_VERIFY_WITH_TIMEOUT(screen->connectedLayout(), kFlowMs);
        // The wait rings once the room has placed it, which can take a turn
        // on a loaded machine.
        QTRY_VERIFY_WITH_TIMEOUT(screen->waitCall() && screen->waitCall()->ringing(), kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(screen->waitCall()->card()->isVisibleTo(screen), kFlowMs);
        QVERIFY(screen->waitCall()->isVisibleTo(screen));
        QTRY_COMPARE_WITH_TIMEOUT(
            zeltest::recordedCount(*m_server, QStringLiteral("meet/call/create")), placedBefore + 1,
            kFlowMs);
        const Json placed =
            zeltest::recorded(*m_server, QStringLiteral("meet/call/create")).constLast();
        QCOMPARE(placed.value("callTo", qint64(0)), qint64(2));
        QCOMPARE(placed.value("actorId", std::string()), kP2pChat.toStdString());
        // The peer answers by joining the room.
        m_alice->control(QStringLiteral("/_test/room/call"),
                         Json{{"room", kP2pChat.toStdString()}, {"action", "join"}});
        QTRY_VERIFY_WITH_TIMEOUT(!screen->waitCall()->ringing(), kFlowMs);
        QVERIFY(!screen->waitCall()->card());
        QTRY_COMPARE(screen->headCount(), 2);
        // The connection drops: the connecting view, then a fresh room layout.
        const std::string identity = kit.room()->localParticipant()->identity().toStdString();
        m_alice->control(QStringLiteral("/_test/room/drop"),
                         Json{{"room", kP2pChat.toStdString()}, {"identity", identity}});
        QTRY_VERIFY_WITH_TIMEOUT(!screen->connectedLayout(), kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(screen->connectedLayout(), kFlowMs);
        QVERIFY(screen->waitCall());
        QVERIFY(!screen->waitCall()->ringing());
        QVERIFY(!screen->waitCall()->placedCall());
        QCOMPARE(zeltest::recordedCount(*m_server, QStringLiteral("meet/call/create")),
                 placedBefore + 1);
        Done end;
        auto t = run(kit.endCall(), &end);
        QTRY_VERIFY_WITH_TIMEOUT(end.done, kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(!onTop<MeetingCall>(), kFlowMs);
        router.pop();
        QCOMPARE(int(router.stack().size()), depth);
    }

    // While a meeting runs, the one-to-one chat's call button and another
    // event's Join (its meeting tab) open the running meeting under its own
    // name, with its own chat: no second call, nobody rung.
    void anotherCallWhileOneRuns()
    {
        CallKit &kit = CallKit::instance();
        QVERIFY(!kit.IsActiveCall());
        ZelRouter &router = ZelRouter::instance();
        const int depth = int(router.stack().size());
        const int placedBefore =
            zeltest::recordedCount(*m_server, QStringLiteral("meet/call/create"));
        const auto click = [](QWidget *widget) {
            QVERIFY(widget);
            QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        };
        // The group meeting from its chat header, then back to the chat.
        std::shared_ptr<ZelActor> group =
            QCoro::waitFor(RpcActor().actorGet(kWorkspace, kGroupChat));
        QVERIFY(group);
        Routes::chat.push(nullptr, group);
        QTRY_VERIFY_WITH_TIMEOUT(onTop<ChatScreen>(), kFlowMs);
        click(onTop<ChatScreen>()->findChild<QWidget *>(QStringLiteral("chatVideoButton")));
        QTRY_VERIFY_WITH_TIMEOUT(onTop<MeetingCall>(), kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(onTop<MeetingCall>()->connectedLayout(), kFlowMs);
        const QString callId = kit.options().callId;
        const int generation = kit.callGeneration();
        click(onTop<MeetingCall>()->header()->backButton());
        QTRY_VERIFY(onTop<ChatScreen>());
        QVERIFY(kit.IsActiveCall());

        // The running meeting, as itself, whichever way it was opened.
        const auto showsTheRunningMeeting = [&](const QString &way) {
            QTRY_VERIFY_WITH_TIMEOUT(onTop<MeetingCall>(), kFlowMs);
            QPointer<MeetingCall> screen = onTop<MeetingCall>();
            // The screen's two entry steps.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            QVERIFY2(screen->connectedLayout(), qPrintable(way));
            QCOMPARE(screen->header()->titleLabel()->text(), group->title());
            QCOMPARE(kit.options().actorId, kGroupChat);
            QCOMPARE(kit.options().callId, callId);
            QCOMPARE(kit.callGeneration(), generation);
            QVERIFY(!screen->waitCall()->ringing());
            QVERIFY(!screen->waitCall()->placedCall());
            QCOMPARE(zeltest::recordedCount(*m_server, QStringLiteral("meet/call/create")),
                     placedBefore);
            click(screen->header()->backButton());
            QTRY_VERIFY(!onTop<MeetingCall>());
            QVERIFY(kit.IsActiveCall());
        };

        // Bob's one-to-one chat: its call button.
        std::shared_ptr<ZelActor> p2p = QCoro::waitFor(RpcActor().actorGet(kWorkspace, kP2pChat));
        QVERIFY(p2p && p2p->isP2pChat());
        Routes::chat.push(nullptr, p2p);
        QTRY_VERIFY_WITH_TIMEOUT(onTop<ChatScreen>() && onTop<ChatScreen>()->isVisible(), kFlowMs);
        click(onTop<ChatScreen>()->findChild<QWidget *>(QStringLiteral("chatCallButton")));
        showsTheRunningMeeting(QStringLiteral("call button"));
        if (QTest::currentTestFailed())
            return;

        // Another event: its meeting tab's Join.
        std::shared_ptr<ZelActor> kickoff =
            QCoro::waitFor(RpcActor().actorGet(kWorkspace, QStringLiteral("acme-event-kickoff")));
        QVERIFY(kickoff);
        const NavEventQ tab(QStringLiteral("meeting"));
        Routes::event.push(&tab, kickoff);
        QTRY_VERIFY_WITH_TIMEOUT(onTop<EventScreen>(), kFlowMs);
        QTRY_COMPARE(onTop<EventScreen>()->currentTab(), 2);
        auto *meeting = qobject_cast<MeetingPreview *>(onTop<EventScreen>()->page(2));
        QVERIFY(meeting);
        QTRY_VERIFY_WITH_TIMEOUT(meeting->preview(), kFlowMs);
        click(meeting->preview()->controls()->joinButton());
        showsTheRunningMeeting(QStringLiteral("join"));

        Done end;
        auto t = run(kit.endCall(), &end);
        QTRY_VERIFY_WITH_TIMEOUT(end.done, kFlowMs);
        while (int(router.stack().size()) > depth)
            router.pop();
        QCOMPARE(int(router.stack().size()), depth);
    }

    // No token minted during the run is in a log line, the stored call
    // diagnostics or an analytics event.
    void noTokenAnywhere()
    {
        const QStringList tokens = m_server->server().rooms().minter().minted();
        QVERIFY(tokens.size() >= 2);
        // The diagnostics are written on the next turn of the event loop.
        QTRY_VERIFY(Storage::settings().contains(QStringLiteral("call_diagnostics_v1")));
        const QString diagnostics =
            Storage::settings().value(QStringLiteral("call_diagnostics_v1")).toString();
        QVERIFY(diagnostics.contains(QLatin1String("call_start")) ||
                diagnostics.contains(QLatin1String("connected")));
        QVERIFY(!m_analytics.isEmpty());
        const QByteArray stderrText = m_stderr->text();
        QVERIFY(!stderrText.isEmpty());
        for (const QString &token : tokens) {
            const QByteArray signature = token.section(QLatin1Char('.'), 1).toLatin1();
            QVERIFY(!stderrText.contains(token.toLatin1()));
            QVERIFY(!stderrText.contains(signature));
            QVERIFY(!diagnostics.contains(QString::fromLatin1(signature)));
            for (const QString &event : m_analytics)
                QVERIFY2(!event.contains(QString::fromLatin1(signature)), qPrintable(event));
            for (const LogRecord &r : m_logs) {
                QVERIFY(!r.message.contains(QString::fromLatin1(signature)));
                QVERIFY(!r.error.contains(QString::fromLatin1(signature)));
            }
        }
    }
};

QTEST_MAIN(TestClientCall)
#include "tst_client_call.moc"
