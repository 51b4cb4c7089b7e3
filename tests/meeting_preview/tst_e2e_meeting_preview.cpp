// The meeting tab end to end, with Alice signed in on the dev server and the
// client's own route table and call engine: Bruno is in the kickoff's room,
// so the preview shows him; Alice turns on the (synthetic) camera, joins with
// it, and the meeting screen's call captures her microphone and camera in the
// media component (on its test devices, the ones the preview chose) and
// publishes them: Bruno's room sees her camera's colour. While she is in the
// call the tab offers the way back; when the call ends its captures stop and
// it is the preview again. Pictures of the preview and of the panel are saved
// for a look.
#include "Zelvaro/app_routes.h"
#include "Zelvaro/call_kit_binding.h"
#include "api/rpc/zel_api.h"
#include "api_rpc/rpc_test_support.h"
#include "call_media_host.h"
#include "call_media_rig.h"
#include "core/app_binding.h"
#include "core/callkit/engine/call_kit.h"
#include "core/callkit/room/dev_room.h"
#include "core/callkit/room/participant.h"
#include "core/routing/app_route.h"
#include "core/storage/app_database.h"
#include "core/storage/storage.h"
#include "core/zelvaro_sdk.h"
#include "engine/engine.h"
#include "models/zel_actor.h"
#include "providers/zel.h"
#include "screens/event/event_screen.h"
#include "screens/meeting/meeting_call.h"
#include "screens/meeting/preview/camera_preview_widget.h"
#include "screens/meeting/preview/meeting_preview.h"
#include "screens/meeting/preview/preview_controls.h"
#include "screens/meeting/preview/return_to_call_panel.h"
#include "screens/meeting/stage/call_control_button.h"
#include "synthetic_media_stack.h"
#include "view_fixture.h"
#include "wait_task.h"
#include "widgets/images/zel_avatar.h"
#include "widgets/images/zel_image.h"
#include "widgets/video/video_renderer_view.h"
#include "zel_media_query.h"

#include "screenshot_path.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using namespace zel;
using namespace zeltest;
using zeldev::Json;

namespace {
const QString kWorkspace = QStringLiteral("ws-acme");
const QString kKickoff = QStringLiteral("acme-event-kickoff");
constexpr int kFlowMs = 30000;

using zeltest::shotPath;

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

// The call's room, with the media component behind it; null before the call.
DevRoom *callRoom()
{
    auto *room = qobject_cast<DevRoom *>(CallKit::instance().room());
    return room && room->roomMedia() ? room : nullptr;
}

// What the call's media component runs now: its captures.
int callCaptures()
{
    DevRoom *room = callRoom();
    return room ? zeltest::wait(CallMediaRig::mediaOf(*room).state()).captures : -1;
}

void click(QWidget *widget)
{
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}
} // namespace

class TstE2eMeetingPreview : public QObject
{
    Q_OBJECT
    SignedInServer m_server;
    std::unique_ptr<zeldev::TestClient> m_bruno;
    std::unique_ptr<engine::Engine> m_engine;
    std::unique_ptr<SyntheticMediaStack> m_stack;
    QList<int> m_capturesAtCallCamera;
    // The call's media: the media component on its test devices.
    std::unique_ptr<zel_plugins::CallMediaHost> m_callMedia;
    std::unique_ptr<DevRoom> m_brunoRoom;
    QStringList m_analytics;

    EventScreen *eventScreen() const
    {
        const QList<QWidget *> pages = ZelRouter::instance().host()->findChildren<QWidget *>();
        for (QWidget *w : pages)
            if (auto *screen = qobject_cast<EventScreen *>(w))
                return screen;
        return nullptr;
    }
    MeetingPreview *tab() const
    {
        EventScreen *screen = eventScreen();
        return screen ? qobject_cast<MeetingPreview *>(screen->page(2)) : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_server.recordAnalytics(&m_analytics);
        ZelvaroSdk::instance().setAppSettingsForTest(
            AppSettings{m_server.site(), QStringLiteral("Zelvaro")});
        ZelPlatformSettings::instance().setDisableAnimations(true);
        // The engine whose messenger reaches a made-up camera, and whose
        // texture registrar gets its frames.
        m_engine = std::make_unique<engine::Engine>(engine::EngineProject{});
        AppBinding::ensureInitialized(m_engine.get());
        m_stack = std::make_unique<SyntheticMediaStack>(m_engine->platformMessenger(),
                                                        m_engine->textureRegistrar());
        m_callMedia = std::make_unique<zel_plugins::CallMediaHost>(m_engine->platformMessenger(),
                                                                   m_engine->textureRegistrar());
        m_stack->setCallHandler(
            [this](const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> &result) {
                // What else captured when the call opened its camera.
                if (call.method == QLatin1String("call.publishCamera"))
                    m_capturesAtCallCamera << m_stack->runningCaptures();
                return m_callMedia->handle(call, result);
            });
        // The devices the preview offers are the media component's test devices.
        for (const QString &id : {QStringLiteral("mic-default"), QStringLiteral("mic-usb"),
                                  QStringLiteral("cam-front")})
            m_stack->unplug(id);
        m_stack->plug({QStringLiteral("tone:440"), QStringLiteral("Test tone"),
                       QStringLiteral("audioinput")});
        m_stack->plug({QStringLiteral("colour:#ff0000"), QStringLiteral("Test camera"),
                       QStringLiteral("videoinput")});
        QCoro::waitFor(Storage::db().upsertSession(m_server.site(), m_server.session(),
                                                   QDateTime::currentMSecsSinceEpoch()));
        QVERIFY(QCoro::waitFor(zelNotifier().auth(kWorkspace, m_server.site())));
        QCOMPARE(zelNotifier().state().user->id, qint64(1));
        bindCallKit(zelNotifier());
        m_bruno = std::make_unique<zeldev::TestClient>(m_server.fixture());
        QVERIFY(!m_bruno->signIn(2).isEmpty());
    }

    void cleanupTestCase()
    {
        if (m_brunoRoom)
            QCoro::waitFor(m_brunoRoom->dispose());
        m_brunoRoom.reset();
        ZelRouter::instance().resetForTest();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppBinding::ensureInitialized(nullptr);
        m_stack.reset();
        m_callMedia.reset();
    }

    void previewJoinReturnToCall()
    {
        // Bruno waits in the kickoff's room.
        const Json reply = m_bruno
                               ->rpc(QStringLiteral("meet/token/create"),
                                     Json{{"accId", kWorkspace.toStdString()},
                                          {"actorId", kKickoff.toStdString()}})
                               .json;
        QVERIFY2(reply.contains("result"), reply.dump().c_str());
        const QString token = QString::fromStdString(reply["result"]["token"].get<std::string>());
        m_brunoRoom = std::make_unique<DevRoom>(RoomOptions{}, m_server.fixture().tls());
        // He only watches: nothing of his is published, until he talks.
        m_brunoRoom->setMediaFactory(&CallMediaSession::open);
        QCoro::waitFor(m_brunoRoom->setAudioInput(QStringLiteral("tone:660")));
        const QString url = zelNotifier().state().workspace->config->livekitUrl;
        Done joined;
        auto j = run(m_brunoRoom->connect(url, token, {}), &joined);
        QTRY_VERIFY_WITH_TIMEOUT(joined.done, kFlowMs);
        QVERIFY2(joined.error.isEmpty(), qPrintable(joined.error));

        // The event screen on its meeting tab, through the client's routes.
        QString error;
        auto actor = awaitValue(zelApi().actor.actorGet(kWorkspace, kKickoff), &error);
        QVERIFY2(actor && *actor, qPrintable(error));
        ThemedWindow window(ZelBrightness::light, QSize(900, 820));
        auto *host = window.add(new QStackedWidget);
        ZelRouter &router = ZelRouter::instance();
        router.resetForTest();
        installAppRoutes();
        const NavEventQ query(QStringLiteral("meeting"));
        router.push(ZelRouter::locationOf(Routes::event.path(), &query), std::any(*actor));
        router.setHost(host);
        window.show();
        QVERIFY(eventScreen());
        QCOMPARE(eventScreen()->currentTab(), 2);
        MeetingPreview *meeting = tab();
        QVERIFY(meeting);
        PreviewWidget *preview = meeting->preview();
        QVERIFY(preview);

        // Bruno is in the meeting: his avatar replaces the waiting line.
        QTRY_COMPARE_WITH_TIMEOUT(preview->avatars().size(), 1, kFlowMs);
        QCOMPARE(preview->avatars().at(0)->saId(), preview->users().at(0).saId);
        QCOMPARE(preview->users().at(0).id, qint64(2));
        QVERIFY(!preview->waitingLabel());
        QVERIFY(m_server.countOf(QStringLiteral("meet/user/list")) >= 1);

        // The camera preview from the synthetic camera.
        click(preview->controls()->microphoneButton());
        click(preview->controls()->cameraButton());
        QTRY_VERIFY_WITH_TIMEOUT(preview->cameraTrack(), kFlowMs);
        QCOMPARE(m_stack->runningCaptures(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!preview->cameraPreview()->renderer()->currentFrame().isNull(),
                                 kFlowMs);
        // Bruno's picture from the server's avatar address.
        ZelAvatar *bruno = preview->avatars().at(0);
        QVERIFY(bruno->image());
        QTRY_COMPARE_WITH_TIMEOUT(bruno->image()->state(), ZelImage::State::loaded, kFlowMs);
        QTRY_VERIFY(bruno->isVisible());
        QTest::qWait(200); // a few more frames
        QVERIFY(window.root->grab().save(shotPath(QStringLiteral("meeting_preview.png"))));

        // Join with the camera on: the meeting screen's call publishes it.
        click(preview->controls()->joinButton());
        QCOMPARE(router.screenPath(), QStringLiteral("/meeting"));
        QTRY_VERIFY_WITH_TIMEOUT(CallKit::instance().IsActiveCall(), kFlowMs);
        QCOMPARE(CallKit::instance().options().actorId, kKickoff);
        QVERIFY(CallKit::instance().options().cameraOn);
        QVERIFY(CallKit::instance().options().microphoneOn);
        QTRY_VERIFY_WITH_TIMEOUT(CallKit::instance().room()->localParticipant()->isCameraEnabled(),
                                 kFlowMs);
        const QString alice = CallKit::instance().room()->localParticipant()->identity();
        QTRY_VERIFY_WITH_TIMEOUT(m_brunoRoom->remoteParticipant(alice), kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_brunoRoom->remoteParticipant(alice)->publicationBySource(TrackSource::Camera),
            kFlowMs);
        // The preview gave its capture up when the meeting screen came, and the
        // call captures her microphone and camera.
        QTRY_COMPARE(m_stack->runningCaptures(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(callCaptures(), 2, kFlowMs);
        // The camera was never open twice: the preview had let it go.
        QCOMPARE(m_capturesAtCallCamera, QList<int>{0});
        // Bruno's tile of her camera shows its colour.
        const QString camera = CallKit::instance()
                                   .room()
                                   ->localParticipant()
                                   ->publicationBySource(TrackSource::Camera)
                                   ->sid();
        const auto brunoSees = [&] {
            const qint64 texture =
                m_brunoRoom->roomMedia() ? m_brunoRoom->roomMedia()->remoteTexture(camera) : 0;
            return texture ? m_engine->textureRegistrar()->frame(texture) : QImage();
        };
        QTRY_VERIFY_WITH_TIMEOUT(CallMediaRig::near(brunoSees(), Qt::red), kFlowMs);
        // He starts talking later, and she hears him.
        QCoro::waitFor(m_brunoRoom->localParticipant()->setMicrophoneEnabled(true));
        QTRY_VERIFY_WITH_TIMEOUT(
            callRoom() && qAbs(CallMediaRig::probe(*callRoom()).frequency - 660) <= 10, kFlowMs);

        // Back on the event: the way back into the call.
        router.pop();
        QTRY_VERIFY(meeting->returnPanel());
        QVERIFY(!meeting->preview());
        ReturnToCallPanel *panel = meeting->returnPanel();
        QTRY_VERIFY(panel->isVisible());
        QCOMPARE(panel->heading()->text(), QStringLiteral("You're in this meeting"));
        QVERIFY(window.root->grab().save(shotPath(QStringLiteral("meeting_return_to_call.png"))));
        m_analytics.clear();
        click(panel->returnButton());
        QVERIFY(m_analytics.contains(
            QStringLiteral("capture ui_control screen=event,control=return_to_call")));
        QCOMPARE(router.screenPath(), QStringLiteral("/meeting"));
        router.pop();

        // The call ends: the preview again.
        Done ended;
        auto e = run(CallKit::instance().endCall(), &ended);
        QTRY_VERIFY_WITH_TIMEOUT(ended.done, kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(meeting->preview(), kFlowMs);
        QVERIFY(!meeting->returnPanel());
        QTRY_VERIFY(meeting->preview()->isVisible());
        QCOMPARE(m_stack->runningCaptures(), 0);
        // Her call's media closed with it: only Bruno's session is left.
        QTRY_COMPARE_WITH_TIMEOUT(m_callMedia->sessionCount(), 1, kFlowMs);
        router.resetForTest();
    }
};

QTEST_MAIN(TstE2eMeetingPreview)
#include "tst_e2e_meeting_preview.moc"
