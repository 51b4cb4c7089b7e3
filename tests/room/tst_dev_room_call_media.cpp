// Two rooms calling each other through the dev server's forwarding server,
// with the media stack plug-in's media component on its test devices: Alice's
// tone reaches Bruno's output, her mute silences it, his unsubscribing stops
// it, her own tile and his tile of her show her camera's colour, her camera
// turned off stops its capture, and leaving closes every pipeline.
#include "call_media_host.h"
#include "core/app_binding.h"
#include "core/callkit/media/call_media_session.h"
#include "core/callkit/room/dev_room.h"
#include "core/callkit/room/participant.h"
#include "dev_server_fixture.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "engine/texture_registrar.h"
#include "media_capture_host.h"
#include "wait_task.h"

#include <QtTest>

using namespace zel;
using zeldev::DevServerFixture;
using zeldev::Json;
using zeldev::TestClient;
using zeltest::wait;

namespace {

bool near(const QImage &frame, const QColor &want)
{
    if (frame.isNull())
        return false;
    const QColor c = frame.pixelColor(frame.width() / 2, frame.height() / 2);
    return qAbs(c.red() - want.red()) < 40 && qAbs(c.green() - want.green()) < 40 &&
           qAbs(c.blue() - want.blue()) < 40;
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
    std::unique_ptr<engine::ChannelBus> m_bus;
    std::unique_ptr<engine::TextureRegistrar> m_textures;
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

private Q_SLOTS:
    void initTestCase()
    {
        m_fixture = std::make_unique<DevServerFixture>();
        QVERIFY2(m_fixture->ok(), qPrintable(m_fixture->error()));
        m_aliceClient = std::make_unique<TestClient>(*m_fixture);
        m_aliceClient->signIn(1);
        m_brunoClient = std::make_unique<TestClient>(*m_fixture);
        m_brunoClient->signIn(2);
        m_bus = std::make_unique<engine::ChannelBus>();
        m_textures = std::make_unique<engine::TextureRegistrar>();
        m_captures = std::make_unique<zel_plugins::MediaCaptureHost>(m_bus->platformSide(),
                                                                     m_textures.get());
        m_host =
            std::make_unique<zel_plugins::CallMediaHost>(m_bus->platformSide(), m_textures.get());
        engine::MethodChannel(m_bus->platformSide(), QStringLiteral("zelvaro/media_stack"))
            .setMethodCallHandler([this](const engine::MethodCall &call,
                                         std::unique_ptr<engine::MethodResult> result) {
                if (!m_captures->handle(call, result) && !m_host->handle(call, result))
                    result->notImplemented();
            });
        AppBinding::setMessenger(m_bus->clientSide());
    }
    void cleanupTestCase()
    {
        AppBinding::setMessenger(nullptr);
        m_host.reset();
        m_captures.reset();
        m_bus.reset();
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

        // Bruno unsubscribes: the server stops forwarding it to him.
        const QString aliceId = alice->localParticipant()->identity();
        QVERIFY(bruno->remoteParticipant(aliceId));
        auto heard = bruno->remoteParticipant(aliceId)->publication(mic);
        QVERIFY(heard);
        wait(heard->unsubscribe());
        QTRY_VERIFY_WITH_TIMEOUT(probe(*bruno).level < 0.003, 20000);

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
};

QTEST_MAIN(TstDevRoomCallMedia)
#include "tst_dev_room_call_media.moc"
