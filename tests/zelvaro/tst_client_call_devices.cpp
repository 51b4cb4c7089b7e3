// The meeting controls of the running client on the media component's test
// devices, against the dev server: a camera that is gone and a microphone
// the component refuses stay off and say so; the share dialog's screen
// reaches another participant as the test screen's colour, also after a
// failed camera; leaving after all that and starting again at once runs the
// new call; a new call started while the last one's leave hangs keeps its
// captions and its chat; a call whose connection cannot be resumed says so.
#include "client_start.h"
#include "client_views.h"
#include "dev_server_fixture.h"
#include "engine_window.h"
#include "in_process_client.h"

#include "api/rpc/api_config.h"
#include "api/rpc/rpc_actor.h"
#include "core/callkit/chat/call_chat_feed.h"
#include "core/callkit/engine/call_kit.h"
#include "core/callkit/media/call_media_session.h"
#include "core/callkit/media/media_channel_values.h"
#include "core/callkit/room/dev_room.h"
#include "core/routing/app_route.h"
#include "core/routing/zel_router.h"
#include "engine/engine.h"
#include "engine/texture_registrar.h"
#include "engine/view_controller.h"
#include "kit_toast.h"
#include "providers/zel.h"
#include "screens/chat/chat_screen.h"
#include "screens/meeting/controls/button_more.h"
#include "screens/meeting/controls/call_bar_buttons.h"
#include "screens/meeting/devices/call_device_field.h"
#include "screens/meeting/devices/call_device_picker.h"
#include "screens/meeting/devices/call_devices_controller.h"
#include "screens/meeting/meeting_call.h"
#include "screens/meeting/video/buttons_bar.h"
#include "screens/meeting/video/call_widget.h"
#include "screens/settings/whats_new_view.h"
#include "utils/logger.h"
#include "widgets/sheets/bottom_action_sheet.h"
#include "widgets/sheets/menu_item.h"
#include "widgets/sheets/screen_share_dialog.h"
#include "widgets/zel_modal_sheet.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;
using zeldev::Json;

// Named: the folder's tests are built as one unit.
namespace call_devices {

constexpr int kStartMs = 90000; // a sanitized build starts slowly
constexpr int kFlowMs = 30000;

const QString kWorkspace = QStringLiteral("ws-acme");
const QString kGroupChat = QStringLiteral("acme-group-design");
const QColor kTestScreen(0, 255, 0);

QStringList toastTexts()
{
    QStringList out;
    for (QWidget *w : QApplication::allWidgets()) {
        if (auto *toast = qobject_cast<KitToast *>(w); toast && toast->isVisible())
            out << toast->message();
        if (auto *label = qobject_cast<QLabel *>(w);
            label && label->objectName() == QLatin1String("AppToast") && label->isVisible())
            out << label->text();
    }
    return out;
}

bool near(const QImage &frame, const QColor &want)
{
    if (frame.isNull())
        return false;
    const QColor c = frame.pixelColor(frame.width() / 2, frame.height() / 2);
    return qAbs(c.red() - want.red()) < 40 && qAbs(c.green() - want.green()) < 40 &&
           qAbs(c.blue() - want.blue()) < 40;
}

} // namespace call_devices

class TestClientCallDevices : public QObject
{
    Q_OBJECT

    std::unique_ptr<zeldev::DevServerFixture> m_server;
    std::unique_ptr<zeldev::TestClient> m_alice;
    std::unique_ptr<zeldev::TestClient> m_peer;
    QTemporaryDir m_home;
    std::unique_ptr<EngineWindow> m_window;
    std::unique_ptr<DevRoom> m_peerRoom;
    int m_depth = 0;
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
    MeetingCall *meeting() const { return zeltest::onTop<MeetingCall>(); }
    ButtonsBar *bar() const
    {
        MeetingCall *screen = meeting();
        return screen && screen->stage() ? screen->stage()->buttonsBar() : nullptr;
    }
    LocalParticipant *local() const { return CallKit::instance().room()->localParticipant(); }
    QImage frameOf(qint64 texture) const
    {
        return texture ? m_window->controller()->engine()->textureRegistrar()->frame(texture)
                       : QImage();
    }

    // The group chat's header starts its meeting: the meeting screen shows
    // the connected call with its control bar.
    void startFromTheChat()
    {
        std::shared_ptr<ZelActor> chat =
            QCoro::waitFor(RpcActor().actorGet(call_devices::kWorkspace, call_devices::kGroupChat));
        QVERIFY(chat);
        if (!zeltest::onTop<ChatScreen>()) {
            Routes::chat.push(nullptr, chat);
            QTRY_VERIFY_WITH_TIMEOUT(zeltest::onTop<ChatScreen>(), call_devices::kFlowMs);
        }
        zeltest::click(
            zeltest::onTop<ChatScreen>()->findChild<QWidget *>(QStringLiteral("chatVideoButton")));
        QTRY_VERIFY_WITH_TIMEOUT(meeting(), call_devices::kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(meeting()->connectedLayout() && bar(), call_devices::kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(CallKit::instance().IsActiveCall(), call_devices::kFlowMs);
    }
    // Chiara joins the running meeting with her own room and media.
    void peerJoins()
    {
        if (m_peerRoom)
            QCoro::waitFor(m_peerRoom->dispose());
        m_peerRoom.reset();
        const Json reply = m_peer
                               ->rpc(QStringLiteral("meet/token/create"),
                                     Json{{"accId", call_devices::kWorkspace.toStdString()},
                                          {"actorId", call_devices::kGroupChat.toStdString()}})
                               .json;
        QVERIFY2(reply.contains("result"), reply.dump().c_str());
        const QString token = QString::fromStdString(reply["result"]["token"].get<std::string>());
        m_peerRoom = std::make_unique<DevRoom>(RoomOptions{}, m_server->tls());
        m_peerRoom->setMediaFactory(&CallMediaSession::open);
        const QString url = zelNotifier().state().workspace->config->livekitUrl;
        QCoro::waitFor(m_peerRoom->connect(url, token, {false, false, false}));
        QTRY_VERIFY_WITH_TIMEOUT(aliceSeenByPeer(), call_devices::kFlowMs);
    }
    // The more control's menu, then its "Audio & video" entry: the open
    // device picker.
    CallDevicePickerPanel *openDevicePicker()
    {
        zeltest::click(bar()->more());
        BottomActionSheet *menu = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                const QList<ZelModalSheet *> sheets = ZelModalSheet::openSheets(m_window.get());
                menu = sheets.isEmpty()
                           ? nullptr
                           : qobject_cast<BottomActionSheet *>(sheets.last()->content());
                return menu != nullptr;
            },
            call_devices::kFlowMs);
        if (!shown)
            return nullptr;
        for (MenuItemView *entry : menu->currentPanel()->entries())
            if (entry->item().title == QLatin1String("Audio & video"))
                QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
        CallDevicePickerPanel *panel = nullptr;
        QTest::qWaitFor(
            [&] {
                const QList<ZelModalSheet *> sheets = ZelModalSheet::openSheets(m_window.get());
                panel = sheets.size() == 1
                            ? qobject_cast<CallDevicePickerPanel *>(sheets.first()->content())
                            : nullptr;
                return panel != nullptr;
            },
            call_devices::kFlowMs);
        return panel;
    }
    void leave()
    {
        zeltest::click(bar()->leave());
        QTRY_VERIFY_WITH_TIMEOUT(!meeting(), call_devices::kFlowMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString started =
            zeltest::startClient(m_server, m_alice, m_home, m_window, 1, call_devices::kWorkspace);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QVERIFY2(zeltest::waitForRealtime(call_devices::kStartMs),
                 "the realtime socket did not connect");
        QTRY_VERIFY_WITH_TIMEOUT(zeltest::homeScreen(), call_devices::kStartMs);
        QTRY_VERIFY_WITH_TIMEOUT(zelNotifier().state().workspace, call_devices::kStartMs);
        // The first home screen of a fresh profile offers the release note: skipped.
        WhatsNewView *note = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((note = zeltest::whatsNewOver(m_window.get())),
                                 call_devices::kStartMs);
        QTest::mouseClick(note->skipButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!zeltest::whatsNewOver(m_window.get()), call_devices::kFlowMs);
        m_logListener = Logger::addListener([this](const LogRecord &r) { m_logs << r; });
        m_peer = std::make_unique<zeldev::TestClient>(*m_server);
        QVERIFY(!m_peer->signIn(3).isEmpty());
        m_depth = int(ZelRouter::instance().stack().size());
    }

    void cleanupTestCase()
    {
        Logger::removeListener(m_logListener);
        if (CallKit::instance().IsActiveCall())
            QCoro::waitFor(CallKit::instance().endCall());
        if (m_peerRoom)
            QCoro::waitFor(m_peerRoom->dispose());
        m_peerRoom.reset();
        QTRY_COMPARE_WITH_TIMEOUT(DevRoom::mediaSessions(), 0, 30000);
        m_window.reset();
        m_peer.reset();
        m_alice.reset();
        m_server.reset();
    }

    // The call's "Audio & video" sheet lists a device plugged in or taken
    // away while it is open, without being opened again; Escape closes it
    // the way a click outside does.
    void theDeviceSheetFollowsPlugsAndClosesOnEscape()
    {
        startFromTheChat();
        QVERIFY(
            zeltest::testDevice(QStringLiteral("devices.testUnplug"), QStringLiteral("tone:660")));
        CallDevicesController *devices = bar()->more()->devices();
        QTRY_COMPARE_WITH_TIMEOUT(devices->devices(CallDeviceKind::mic).size(), 1,
                                  call_devices::kFlowMs);
        CallDevicePickerPanel *panel = openDevicePicker();
        QVERIFY(panel);
        QPointer<ZelModalSheet> sheet = ZelModalSheet::of(panel);
        QVERIFY(sheet);
        QTRY_COMPARE(panel->field(CallDeviceKind::mic)->devices().size(), 1);
        QVERIFY(!panel->field(CallDeviceKind::mic)->isFieldEnabled());

        // A second microphone comes: the open field offers both.
        QVERIFY(
            zeltest::testDevice(QStringLiteral("devices.testPlug"), QStringLiteral("tone:660")));
        QTRY_COMPARE_WITH_TIMEOUT(panel->field(CallDeviceKind::mic)->devices().size(), 2,
                                  call_devices::kFlowMs);
        QTRY_VERIFY(panel->field(CallDeviceKind::mic)->isFieldEnabled());
        QCOMPARE(panel->field(CallDeviceKind::mic)->trailing(), QStringLiteral("arrow"));
        // An output that is not in use goes: only the list changes.
        const std::optional<CallDevice> output = devices->selected(CallDeviceKind::output);
        QVERIFY(output);
        QVERIFY(
            zeltest::testDevice(QStringLiteral("devices.testUnplug"), QStringLiteral("record:2")));
        QTRY_COMPARE_WITH_TIMEOUT(panel->field(CallDeviceKind::output)->devices().size(), 1,
                                  call_devices::kFlowMs);
        QCOMPARE(panel->field(CallDeviceKind::output)->selectedDevice(), output);
        QVERIFY(
            zeltest::testDevice(QStringLiteral("devices.testPlug"), QStringLiteral("record:2")));
        QTRY_COMPARE_WITH_TIMEOUT(panel->field(CallDeviceKind::output)->devices().size(), 2,
                                  call_devices::kFlowMs);
        QVERIFY(sheet && !sheet->isClosed());
        QVERIFY(m_window->grab().save(
            QDir::temp().filePath(QStringLiteral("zel_call_devices_sheet.png"))));

        // The new microphone chosen through the field's list: the field that
        // had the focus is rebuilt with the choice.
        zeltest::click(panel->field(CallDeviceKind::mic)->dropField());
        QTRY_VERIFY(panel->field(CallDeviceKind::mic)->menu());
        CallDeviceMenu *list = panel->field(CallDeviceKind::mic)->menu();
        QCOMPARE(list->entries().size(), 2);
        zeltest::click(list->entries().at(1));
        QTRY_COMPARE_WITH_TIMEOUT(devices->selected(CallDeviceKind::mic)->id,
                                  QStringLiteral("tone:660"), call_devices::kFlowMs);
        QTRY_COMPARE(panel->field(CallDeviceKind::mic)->shownText(),
                     QStringLiteral("Test microphone 660 Hz"));
        // Escape as the keyboard delivers it: to whatever holds the focus.
        QTest::keyClick(m_window->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!sheet || sheet->isClosed());
        QVERIFY(ZelModalSheet::openSheets(m_window.get()).isEmpty());
        QVERIFY(meeting());
        leave();
    }

    // With every camera gone, the camera control stays off, says why, and
    // nobody is told of a camera; turning it on again fails the same way.
    void aCameraThatIsGoneStaysOff()
    {
        startFromTheChat();
        peerJoins();
        QVERIFY(zeltest::testDevice(QStringLiteral("devices.testUnplug"),
                                    QStringLiteral("colour:#ff0000")));
        QVERIFY(zeltest::testDevice(QStringLiteral("devices.testUnplug"),
                                    QStringLiteral("colour:#0000ff")));
        for (int attempt = 0; attempt < 2; ++attempt) {
            zeltest::click(bar()->camera());
            QTRY_VERIFY_WITH_TIMEOUT(
                call_devices::toastTexts().contains(QStringLiteral("Couldn't switch the camera.")),
                call_devices::kFlowMs);
            QVERIFY(!local()->isCameraEnabled());
            QVERIFY(!local()->publicationBySource(TrackSource::Camera));
            QVERIFY(!bar()->camera()->isOn());
            QVERIFY(!aliceSeenByPeer()->publicationBySource(TrackSource::Camera));
            // The server holds no camera of the client either.
            const Json state = m_alice
                                   ->control(QStringLiteral("/_test/room/state"),
                                             Json{{"room", call_devices::kGroupChat.toStdString()}})
                                   .json;
            for (const Json &p : state["participants"])
                if (p.value("identity", std::string()) == aliceIdentity().toStdString())
                    for (const Json &t : p["tracks"])
                        QVERIFY2(t.value("source", std::string()) != "camera", p.dump().c_str());
        }
    }

    // A microphone the media component refuses: the control stays off and
    // says so; the peer never sees the microphone on.
    void aRefusedMicrophoneStaysOff()
    {
        QVERIFY(meeting());
        QCoro::waitFor(CallKit::instance().room()->setAudioInput(QStringLiteral("tone:none")));
        zeltest::click(bar()->microphone());
        QTRY_VERIFY_WITH_TIMEOUT(
            call_devices::toastTexts().contains(QStringLiteral("Couldn't switch the microphone.")),
            call_devices::kFlowMs);
        QVERIFY(!local()->isMicrophoneEnabled());
        QVERIFY(!bar()->microphone()->isOn());
        QVERIFY(!aliceSeenByPeer()->isMicrophoneEnabled());
        // A microphone that opens works as before.
        QCoro::waitFor(CallKit::instance().room()->setAudioInput(QStringLiteral("tone:440")));
        zeltest::click(bar()->microphone());
        QTRY_VERIFY_WITH_TIMEOUT(local()->isMicrophoneEnabled(), call_devices::kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(aliceSeenByPeer()->isMicrophoneEnabled(), call_devices::kFlowMs);
        zeltest::click(bar()->microphone());
        QTRY_VERIFY_WITH_TIMEOUT(!local()->isMicrophoneEnabled(), call_devices::kFlowMs);
    }

    // After the failed camera, the share dialog's screen is shared: the
    // client's own tile and the peer both get the test screen's colour.
    void theDialogsScreenIsSharedAfterAFailedCamera()
    {
        QVERIFY(meeting());
        QVERIFY(!local()->isCameraEnabled());
        zeltest::click(bar()->shareScreen());
        const auto shownPicker = [this]() -> DesktopScreenShareDialog * {
            for (ZelModalSheet *sheet : ZelModalSheet::openSheets(m_window.get())) {
                if (auto *dialog = qobject_cast<DesktopScreenShareDialog *>(sheet->content()))
                    return dialog;
                qWarning() << "another sheet is open:"
                           << sheet->content()->metaObject()->className();
            }
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(shownPicker(), call_devices::kFlowMs);
        DesktopScreenShareDialog *picker = shownPicker();
        QTRY_VERIFY_WITH_TIMEOUT(!picker->sources().isEmpty(), call_devices::kFlowMs);
        const QString chosen = picker->sources().first().id;
        QVERIFY2(chosen.startsWith(QLatin1String("screen:")), qPrintable(chosen));
        picker->select(picker->sources().first());
        QTRY_VERIFY(picker->shareButton()->isEnabled());
        zeltest::click(picker->shareButton());
        QTRY_VERIFY_WITH_TIMEOUT(local()->isScreenShareEnabled(), call_devices::kFlowMs);
        QTRY_VERIFY(bar()->shareScreen()->isSharing());
        // The sharer's own picture.
        RoomMedia *own = static_cast<DevRoom *>(CallKit::instance().room())->roomMedia();
        QVERIFY(own);
        QTRY_VERIFY_WITH_TIMEOUT(
            call_devices::near(frameOf(own->localTexture(TrackSource::ScreenShare)),
                               call_devices::kTestScreen),
            call_devices::kFlowMs);
        // What the peer decodes.
        QTRY_VERIFY_WITH_TIMEOUT(aliceSeenByPeer()->publicationBySource(TrackSource::ScreenShare),
                                 call_devices::kFlowMs);
        const QString sid = aliceSeenByPeer()->publicationBySource(TrackSource::ScreenShare)->sid();
        QTRY_VERIFY_WITH_TIMEOUT(
            m_peerRoom->roomMedia() &&
                call_devices::near(frameOf(m_peerRoom->roomMedia()->remoteTexture(sid)),
                                   call_devices::kTestScreen),
            3 * call_devices::kFlowMs);
        QVERIFY(m_window->grab().save(
            QDir::temp().filePath(QStringLiteral("zel_call_devices_sharing.png"))));
    }

    // Stop sharing, leave, and start again at once: the new call runs (the
    // meeting screen paints, the controls answer) and ends cleanly.
    void startingAgainRightAfterLeavingRuns()
    {
        zeltest::click(bar()->shareScreen());
        QTRY_VERIFY_WITH_TIMEOUT(!local()->isScreenShareEnabled(), call_devices::kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(!aliceSeenByPeer()->publicationBySource(TrackSource::ScreenShare),
                                 call_devices::kFlowMs);
        const int generation = CallKit::instance().callGeneration();
        leave();
        startFromTheChat();
        QVERIFY(CallKit::instance().callGeneration() > generation);
        // A while in the new call, painted and used as a person would.
        for (int i = 0; i < 10; ++i) {
            QVERIFY(!m_window->grab().isNull());
            QTest::qWait(300);
        }
        zeltest::click(bar()->camera());
        QTRY_VERIFY_WITH_TIMEOUT(
            call_devices::toastTexts().contains(QStringLiteral("Couldn't switch the camera.")),
            call_devices::kFlowMs);
        QVERIFY(zeltest::testDevice(QStringLiteral("devices.testPlug"),
                                    QStringLiteral("colour:#ff0000")));
        zeltest::click(bar()->camera());
        QTRY_VERIFY_WITH_TIMEOUT(local()->isCameraEnabled(), call_devices::kFlowMs);
        QVERIFY(bar()->camera()->isOn());
        for (int i = 0; i < 5; ++i) {
            QVERIFY(!m_window->grab().isNull());
            QTest::qWait(300);
        }
        leave();
        QVERIFY(!CallKit::instance().IsActiveCall());
    }

    // A leave the server never answers holds the last call's teardown for
    // its whole limit; a call started meanwhile keeps its transcript and its
    // chat once that teardown ends.
    void aNewCallKeepsItsCaptionsAndChatPastASlowLeave()
    {
        CallKit &kit = CallKit::instance();
        startFromTheChat();
        m_alice->control(QStringLiteral("/_test/room/fault"),
                         Json{{"room", call_devices::kGroupChat.toStdString()},
                              {"op", "leave"},
                              {"mode", "hang"},
                              {"times", 1}});
        const std::shared_ptr<CallChatFeed> oldFeed = kit.chatFeed();
        QVERIFY(oldFeed);
        zeltest::click(bar()->leave());
        QTRY_VERIFY_WITH_TIMEOUT(!meeting(), call_devices::kFlowMs);
        // The old teardown still waits for the leave.
        QVERIFY(!oldFeed->disposed());
        startFromTheChat();
        const std::shared_ptr<CallChatFeed> feed = kit.chatFeed();
        const std::shared_ptr<CallTranscriptSession> transcript = kit.transcriptSession();
        QVERIFY(feed && feed != oldFeed);
        QVERIFY(transcript);
        // The old teardown gives up on its leave (5 s) and ends.
        QTRY_VERIFY_WITH_TIMEOUT(oldFeed->disposed(), call_devices::kFlowMs);
        QTest::qWait(500);
        QVERIFY(!feed->disposed());
        QVERIFY(!transcript->disposed());
        QCOMPARE(kit.chatFeed(), feed);
        QCOMPARE(transcript->room(), kit.room());
        // Chiara writes in the chat: the call's chat counts it and the
        // transcript shows it.
        const QString text = QStringLiteral("Still with us?");
        QCOMPARE(m_peer
                     ->rpc(QStringLiteral("reaction/create"),
                           Json{{"accId", call_devices::kWorkspace.toStdString()},
                                {"rootActorId", call_devices::kGroupChat.toStdString()},
                                {"type", "comment"},
                                {"description", text.toStdString()}})
                     .status,
                 200);
        QTRY_VERIFY_WITH_TIMEOUT(feed->unread() > 0 || !feed->toasts().isEmpty(),
                                 call_devices::kFlowMs);
        const auto hasLine = [&transcript, &text] {
            for (const TranscriptEntry &e : transcript->store().entries())
                if (e.text.contains(text))
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(hasLine(), call_devices::kFlowMs);
        leave();
    }

    // The call's connection goes and cannot be resumed (the server refuses
    // the session, or it stopped and started again): the call ends, says so
    // and logs why, and the chat no longer shows a meeting nobody is in.
    void aCallThatCannotBeResumedSaysSo_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the resume is refused") << "refuse";
        QTest::newRow("the server restarts") << "restart";
    }
    void aCallThatCannotBeResumedSaysSo()
    {
        QFETCH(QString, how);
        if (m_peerRoom)
            QCoro::waitFor(m_peerRoom->dispose());
        m_peerRoom.reset();
        startFromTheChat();
        const int logged = int(m_logs.size());
        const std::string room = call_devices::kGroupChat.toStdString();
        if (how == QLatin1String("refuse")) {
            m_alice->control(QStringLiteral("/_test/room/fault"),
                             Json{{"room", room}, {"op", "resume"}, {"mode", "refuse"}});
            m_alice->control(QStringLiteral("/_test/room/drop"),
                             Json{{"room", room}, {"identity", aliceIdentity().toStdString()}});
        } else {
            QVERIFY(m_server->restart());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!CallKit::instance().IsActiveCall(), 2 * call_devices::kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            call_devices::toastTexts().contains(QStringLiteral(
                "Couldn't connect to the call. Check your connection and try again.")),
            call_devices::kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(!meeting(), call_devices::kFlowMs);
        bool said = false;
        for (int i = logged; i < m_logs.size(); ++i)
            said = said || m_logs[i].message.startsWith(QLatin1String(
                               "[CallKit] the call ended: its connection could not be resumed"));
        QVERIFY(said);
        const auto active = [this, &room] {
            const auto got = m_alice->rpc(QStringLiteral("actor/get"),
                                          Json{{"accId", "ws-acme"}, {"actorId", room}});
            return got.json["result"]["data"].value("isActiveMeeting", false);
        };
        QTRY_VERIFY_WITH_TIMEOUT(!active(), call_devices::kFlowMs);
        m_alice->control(QStringLiteral("/_test/reset"));
    }
};

QTEST_MAIN(TestClientCallDevices)
#include "tst_client_call_devices.moc"
