// Two rooms calling each other through the dev server's forwarding server,
// with the media stack plug-in's media component on its test devices: Alice's
// tone reaches Bruno's output, her mute silences it, his unsubscribing stops
// it and the server's forwarding to him, her own tile and his tile of her show
// her camera's colour, her camera turned off stops its capture and puts her
// avatar on his meeting screen, and leaving closes every pipeline.
#include "call_media_host.h"
#include "core/app_binding.h"
#include "core/callkit/media/call_media_session.h"
#include "core/callkit/room/dev_room.h"
#include "core/callkit/room/participant.h"
#include "dev_server_fixture.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "media_capture_host.h"
#include "screens/meeting/stage/call_stage.h"
#include "screens/meeting/video/call_avatars.h"
#include "screens/meeting/video/call_participant.h"
#include "screens/meeting/video/call_widget.h"
#include "screens/meeting/video/video_track_widget.h"
#include "wait_task.h"

#include "call_kit_rig.h"
#include "dev_call_engine.h"
#include "screenshot_path.h"

#include <QtTest>

using namespace zel;
using zeldev::DevServerFixture;
using zeldev::Json;
using zeldev::TestClient;
using zeltest::wait;

namespace {

bool near(const QColor &c, const QColor &want, int tolerance = 40)
{
    return qAbs(c.red() - want.red()) < tolerance && qAbs(c.green() - want.green()) < tolerance &&
           qAbs(c.blue() - want.blue()) < tolerance;
}

bool near(const QImage &frame, const QColor &want)
{
    if (frame.isNull())
        return false;
    return near(frame.pixelColor(frame.width() / 2, frame.height() / 2), want);
}

// How many points of a 16 x 16 grid over the picture are near the colour.
int pointsNear(const QImage &picture, const QColor &want)
{
    int n = 0;
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            n += near(picture.pixelColor((2 * i + 1) * picture.width() / 32,
                                         (2 * j + 1) * picture.height() / 32),
                      want)
                     ? 1
                     : 0;
    return n;
}

RoomOptions smallCall()
{
    RoomOptions o;
    o.camera.width = 320;
    o.camera.height = 180;
    o.camera.fps = 15;
    o.microphone.echoCancellation = o.microphone.noiseSuppression = true;
    o.microphone.autoGainControl = o.microphone.highPassFilter = true;
    return o;
}

CallMediaChannel &mediaOf(DevRoom &room)
{
    return static_cast<CallMediaSession *>(room.roomMedia())->link().media();
}

} // namespace

class TstDevRoomCallMedia : public QObject
{
    Q_OBJECT
    std::unique_ptr<DevServerFixture> m_fixture;
    std::unique_ptr<TestClient> m_aliceClient;
    std::unique_ptr<TestClient> m_brunoClient;
    // The engine the views draw textures from, as the running client's.
    std::unique_ptr<engine::Engine> m_engine;
    engine::TextureRegistrar *m_textures = nullptr;
    std::unique_ptr<zel_plugins::MediaCaptureHost> m_captures;
    std::unique_ptr<zel_plugins::CallMediaHost> m_host;
    QList<RoomError> m_failures;

    QString url() const
    {
        QString u = m_fixture->site();
        u.replace(QStringLiteral("https://"), QStringLiteral("wss://"));
        return u + QStringLiteral("/rtc");
    }
    // Both join the one-to-one chat's room.
    static QString token(TestClient &client)
    {
        const auto r = client.rpc(QStringLiteral("meet/token/create"),
                                  Json{{"accId", "ws-acme"}, {"actorId", "acme-p2p-1-2"}});
        return QString::fromStdString(r.json["result"]["token"].get<std::string>());
    }
    std::unique_ptr<DevRoom> makeRoom()
    {
        auto room = std::make_unique<DevRoom>(smallCall(), m_fixture->tls());
        room->setSignalTimeoutMs(10000);
        room->setFailureHook([this](const RoomError &e) { m_failures << e; });
        room->setMediaFactory(&CallMediaSession::open);
        return room;
    }
    static QString sidOf(DevRoom &room, TrackSource source)
    {
        LocalParticipant *local = room.localParticipant();
        const auto pub = local ? local->publicationBySource(source) : nullptr;
        return pub ? pub->sid() : QString();
    }
    CallMediaChannel::OutputProbe probe(DevRoom &room)
    {
        return wait(mediaOf(room).probeOutput(500));
    }
    // A growing count once it holds still for a second; -1 when it never
    // does within ten.
    template <class Count> static qint64 settled(const Count &count)
    {
        qint64 last = count();
        for (int i = 0; i < 10; ++i) {
            QTest::qWait(1000);
            const qint64 now = count();
            if (now == last)
                return now;
            last = now;
        }
        return -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_fixture = std::make_unique<DevServerFixture>();
        QVERIFY2(m_fixture->ok(), qPrintable(m_fixture->error()));
        m_aliceClient = std::make_unique<TestClient>(*m_fixture);
        m_aliceClient->signIn(1);
        m_brunoClient = std::make_unique<TestClient>(*m_fixture);
        m_brunoClient->signIn(2);
        m_engine = std::make_unique<engine::Engine>(engine::EngineProject{});
        m_textures = m_engine->textureRegistrar();
        m_captures = std::make_unique<zel_plugins::MediaCaptureHost>(m_engine->platformMessenger(),
                                                                     m_textures);
        m_host =
            std::make_unique<zel_plugins::CallMediaHost>(m_engine->platformMessenger(), m_textures);
        engine::MethodChannel(m_engine->platformMessenger(), QStringLiteral("zelvaro/media_stack"))
            .setMethodCallHandler([this](const engine::MethodCall &call,
                                         std::unique_ptr<engine::MethodResult> result) {
                if (!m_captures->handle(call, result) && !m_host->handle(call, result))
                    result->notImplemented();
            });
        AppBinding::ensureInitialized(m_engine.get());
    }
    void cleanupTestCase()
    {
        AppBinding::ensureInitialized(nullptr);
        m_host.reset();
        m_captures.reset();
        m_textures = nullptr;
        m_engine.reset();
    }

    void aliceIsHeardAndHerCameraFollowsHer()
    {
        auto alice = makeRoom();
        auto bruno = makeRoom();
        wait(alice->setAudioInput(QStringLiteral("tone:440")));
        wait(alice->setVideoInput(QStringLiteral("colour:#ff0000")));
        wait(alice->connect(url(), token(*m_aliceClient), {true, true, false}));
        // The server forwards to participants that have a peer connection,
        // which their first published track opens: Bruno talks too.
        wait(bruno->setAudioInput(QStringLiteral("tone:660")));
        wait(bruno->connect(url(), token(*m_brunoClient), {true, false, false}));
        QTRY_VERIFY_WITH_TIMEOUT(alice->roomMedia() && bruno->roomMedia(), 30000);
        const QString mic = sidOf(*alice, TrackSource::Microphone);
        const QString camera = sidOf(*alice, TrackSource::Camera);
        QVERIFY(!mic.isEmpty() && !camera.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(alice->roomMedia()->isPublished(TrackSource::Camera), 30000);

        // The own tile's capture is the camera's.
        QVERIFY(alice->cameraTrack());
        QTRY_VERIFY_WITH_TIMEOUT(
            near(m_textures->frame(alice->cameraTrack()->textureId()), Qt::red), 20000);

        // Bruno's tile of her camera shows its colour.
        const auto remoteFrame = [this](DevRoom &room, const QString &sid) {
            const qint64 texture = room.roomMedia() ? room.roomMedia()->remoteTexture(sid) : 0;
            return texture ? m_textures->frame(texture) : QImage();
        };
        QTRY_VERIFY_WITH_TIMEOUT(near(remoteFrame(*bruno, camera), Qt::red), 30000);

        // Alice's tone reaches Bruno's output.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(probe(*bruno).frequency - 440) <= 10, 40000);
        QVERIFY(probe(*bruno).level > 0.01);

        // She mutes: the capture keeps running, Bruno hears silence.
        wait(alice->localParticipant()->setMicrophoneEnabled(false));
        QTRY_VERIFY_WITH_TIMEOUT(probe(*bruno).level < 0.003, 20000);
        QCOMPARE(wait(mediaOf(*alice).state()).captures, 2);
        // Unmuted, the tone is back.
        wait(alice->localParticipant()->setMicrophoneEnabled(true));
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(probe(*bruno).frequency - 440) <= 10, 20000);

        // His statistics of her microphone count what the server forwarded
        // to him: they grow while he is subscribed.
        const QString aliceId = alice->localParticipant()->identity();
        QVERIFY(bruno->remoteParticipant(aliceId));
        auto heard = bruno->remoteParticipant(aliceId)->publication(mic);
        QVERIFY(heard);
        const std::shared_ptr<RoomTrack> heardTrack = heard->track();
        QVERIFY(heardTrack);
        const auto forwarded = [&heardTrack] {
            const auto stats = wait(heardTrack->audioReceiverStats());
            return stats ? stats->packetsReceived : qint64(-1);
        };
        const qint64 subscribed = forwarded();
        QVERIFY(subscribed > 0);
        QTRY_VERIFY_WITH_TIMEOUT(forwarded() > subscribed + 10, 20000);
        const std::shared_ptr<RoomTrack> spoken =
            alice->localParticipant()->publication(mic)->track();
        QVERIFY(spoken);
        const auto sent = [&spoken] {
            const auto stats = wait(spoken->senderStats());
            return stats ? stats->packetsSent : qint64(-1);
        };

        // He unsubscribes, as the engine does: the server stops forwarding it
        // to him while she goes on sending, and his output falls silent.
        wait(heard->unsubscribe());
        QVERIFY(!heard->isSubscribed());
        const qint64 stopped = settled(forwarded);
        QVERIFY2(stopped >= subscribed, qPrintable(QString::number(stopped)));
        const qint64 sentThen = sent();
        QTest::qWait(1000);
        QCOMPARE(forwarded(), stopped);
        QVERIFY(sent() > sentThen);
        QTRY_VERIFY_WITH_TIMEOUT(probe(*bruno).level < 0.003, 20000);

        // Subscribed again, the forwarding and her tone are back.
        wait(heard->subscribe());
        QTRY_VERIFY_WITH_TIMEOUT(forwarded() > stopped + 10, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(probe(*bruno).frequency - 440) <= 10, 20000);

        // She turns the camera off: its capture stops.
        wait(alice->localParticipant()->setCameraEnabled(false));
        QCOMPARE(wait(mediaOf(*alice).state()).captures, 1);
        QVERIFY(!alice->cameraTrack());
        // And on again with another picture, under the same publication.
        wait(alice->setVideoInput(QStringLiteral("colour:#0000ff")));
        wait(alice->localParticipant()->setCameraEnabled(true));
        QCOMPARE(sidOf(*alice, TrackSource::Camera), camera);
        QCOMPARE(wait(mediaOf(*alice).state()).captures, 2);
        QTRY_VERIFY_WITH_TIMEOUT(
            near(m_textures->frame(alice->cameraTrack()->textureId()), Qt::blue), 20000);
        // Bruno's tile of that camera follows her new picture.
        QTRY_VERIFY_WITH_TIMEOUT(near(remoteFrame(*bruno, camera), Qt::blue), 30000);

        // A screen shared after the first negotiation reaches him as a new track.
        wait(alice->localParticipant()->publishScreenShare(QStringLiteral("colour:#00ff00")));
        const QString screen = sidOf(*alice, TrackSource::ScreenShare);
        QVERIFY(!screen.isEmpty() && screen != camera);
        QCOMPARE(wait(mediaOf(*alice).state()).captures, 3);
        QTRY_VERIFY_WITH_TIMEOUT(near(remoteFrame(*bruno, screen), Qt::green), 30000);
        // The camera keeps its own picture beside it.
        QVERIFY(near(remoteFrame(*bruno, camera), Qt::blue));
        // She stops sharing: its capture stops.
        wait(alice->localParticipant()->setScreenShareEnabled(false));
        QCOMPARE(wait(mediaOf(*alice).state()).captures, 2);

        // Leaving closes every capture and pipeline of both.
        wait(alice->disconnect());
        wait(bruno->disconnect());
        QVERIFY(!alice->roomMedia());
        QTRY_COMPARE_WITH_TIMEOUT(m_host->sessionCount(), 0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(DevRoom::mediaSessions(), 0, 20000);
        QVERIFY2(m_failures.isEmpty(),
                 qPrintable(m_failures.isEmpty() ? QString() : m_failures.first().message()));
    }

    // Bruno's meeting screen, offscreen, in a call the call engine runs over
    // a room with media: his tile of Alice shows her camera, her avatar while
    // the camera is off, and her camera again once it is back on.
    void brunosTileOfHerFollowsHerCamera()
    {
        auto alice = makeRoom();
        wait(alice->setAudioInput(QStringLiteral("tone:440")));
        wait(alice->setVideoInput(QStringLiteral("colour:#ff0000")));
        wait(alice->connect(url(), token(*m_aliceClient), {true, true, false}));
        const QString aliceId = alice->localParticipant()->identity();
        QTRY_VERIFY_WITH_TIMEOUT(alice->roomMedia(), 30000);

        const QSslConfiguration tls = m_fixture->tls();
        zeltest::DevCallEngine bruno(*m_fixture, *m_brunoClient, [tls](CallKitDeps &deps) {
            deps.roomFactory = [tls](const RoomOptions &options) {
                auto room = std::make_unique<DevRoom>(options, tls);
                room->setSignalTimeoutMs(10000);
                room->setMediaFactory(&CallMediaSession::open);
                return room;
            };
        });
        CallOptions call;
        call.actorId = QStringLiteral("acme-p2p-1-2");
        call.workspaceId = QStringLiteral("ws-acme");
        call.title = QStringLiteral("Alice");
        // His microphone opens the peer connection the server forwards to.
        call.microphoneOn = true;
        zeltest::Outcome joined;
        auto joining = zeltest::track(bruno.kit->startCall(call), &joined);
        QTRY_VERIFY_WITH_TIMEOUT(joined.done, 30000);
        QVERIFY2(!joined.error, qPrintable(joined.errorText()));
        QVERIFY(bruno.kit->IsActiveCall());

        {
            QWidget window;
            window.resize(960, 540);
            QPalette page = window.palette();
            page.setColor(QPalette::Window, CallStage::background().q());
            window.setPalette(page);
            window.setAutoFillBackground(true);
            auto *stage = new CallWidget(*bruno.kit, bruno.clock, &window);
            stage->resize(window.size());
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            const QString key = QStringLiteral("CallParticipant_") + aliceId;
            // Her tile as the window shows it.
            const auto shot = [&] {
                CallParticipant *tile = stage->tile(key);
                return tile ? window.grab(QRect(tile->mapTo(&window, QPoint()), tile->size()))
                                  .toImage()
                            : QImage();
            };
            const int grid = 16 * 16;

            QTRY_VERIFY_WITH_TIMEOUT(pointsNear(shot(), Qt::red) > grid / 2, 40000);
            QVERIFY(stage->tile(key)->video()->hasVideo());
            QVERIFY(shot().save(zeltest::shotPath(QStringLiteral("call_media_tile_camera.png"))));

            // She turns the camera off: her capture stops, his tile shows her
            // avatar, neither her last frame nor a black picture.
            wait(alice->localParticipant()->setCameraEnabled(false));
            QCOMPARE(wait(mediaOf(*alice).state()).captures, 1);
            QTRY_VERIFY_WITH_TIMEOUT(stage->tile(key) && stage->tile(key)->video()->avatar(),
                                     20000);
            CallParticipant *tile = stage->tile(key);
            QVERIFY(!tile->video()->hasVideo());
            QTRY_VERIFY(tile->findChild<CallInitialsAvatar *>());
            auto *avatar = tile->findChild<CallInitialsAvatar *>();
            QVERIFY(avatar->isVisible());
            const QImage off = shot();
            QVERIFY(off.save(zeltest::shotPath(QStringLiteral("call_media_tile_avatar.png"))));
            QCOMPARE(pointsNear(off, Qt::red), 0);
            // The avatar's disc, above its initials.
            const QPoint disc =
                avatar->mapTo(tile, QPoint(avatar->width() / 2, avatar->height() * 15 / 100));
            QVERIFY2(near(off.pixelColor(disc), avatar->fill(), 12),
                     qPrintable(off.pixelColor(disc).name()));
            // The tile's ground beside it.
            const QColor ground = off.pixelColor(tile->width() / 8, tile->height() / 2);
            QVERIFY2(!near(ground, Qt::black, 12) && ground.blue() > ground.red() + 15,
                     qPrintable(ground.name()));

            // On again with another picture: his tile shows it.
            wait(alice->setVideoInput(QStringLiteral("colour:#0000ff")));
            wait(alice->localParticipant()->setCameraEnabled(true));
            QTRY_VERIFY_WITH_TIMEOUT(pointsNear(shot(), Qt::blue) > grid / 2, 40000);
            QVERIFY(stage->tile(key)->video()->hasVideo());
            QVERIFY(!stage->tile(key)->findChild<CallInitialsAvatar *>());
            QVERIFY(
                shot().save(zeltest::shotPath(QStringLiteral("call_media_tile_camera_again.png"))));
        }

        wait(alice->disconnect());
        zeltest::Outcome ended;
        auto ending = zeltest::track(bruno.kit->endCall(), &ended);
        QTRY_VERIFY_WITH_TIMEOUT(ended.done, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_host->sessionCount(), 0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(DevRoom::mediaSessions(), 0, 20000);
        QVERIFY2(m_failures.isEmpty(),
                 qPrintable(m_failures.isEmpty() ? QString() : m_failures.first().message()));
    }
};

QTEST_MAIN(TstDevRoomCallMedia)
#include "tst_dev_room_call_media.moc"
