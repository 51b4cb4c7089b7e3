// Two rooms calling each other through the dev server's forwarding server,
// with the media stack plug-in's media component on its test devices: Alice's
// tone reaches Bruno's output, her mute silences it, his unsubscribing stops
// it and the server's forwarding to him, her own tile and his tile of her show
// her camera's colour, her camera turned off stops its capture and puts her
// avatar on his meeting screen, and leaving closes every pipeline.
#include "call_media_rig.h"
#include "screens/meeting/stage/call_stage.h"
#include "screens/meeting/video/call_avatars.h"
#include "screens/meeting/video/call_participant.h"
#include "screens/meeting/video/call_widget.h"
#include "screens/meeting/video/video_track_widget.h"

#include "call_kit_rig.h"
#include "dev_call_engine.h"
#include "screenshot_path.h"

#include <QtTest>

using namespace zel;
using zeltest::CallMediaRig;
using zeltest::wait;

namespace {

bool near(const QColor &c, const QColor &want, int tolerance = 40)
{
    return qAbs(c.red() - want.red()) < tolerance && qAbs(c.green() - want.green()) < tolerance &&
           qAbs(c.blue() - want.blue()) < tolerance;
}

bool near(const QImage &frame, const QColor &want)
{
    return CallMediaRig::near(frame, want);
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

// The first media of a process also loads the codecs, which a loaded machine
// can take long over: waits for it run on the clock, not on tries.
constexpr int kFirstMediaMs = 90000;

} // namespace

class TstDevRoomCallMedia : public QObject
{
    Q_OBJECT
    std::unique_ptr<CallMediaRig> m_rig;

    static CallMediaChannel &mediaOf(DevRoom &room) { return CallMediaRig::mediaOf(room); }
    static QString sidOf(DevRoom &room, TrackSource source)
    {
        return CallMediaRig::sidOf(room, source);
    }
    static CallMediaChannel::OutputProbe probe(DevRoom &room) { return CallMediaRig::probe(room); }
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
    QString failure() const { return m_rig->firstFailure(); }

private Q_SLOTS:
    void initTestCase()
    {
        m_rig = std::make_unique<CallMediaRig>(CallMediaRig::WithEngine);
        QVERIFY2(m_rig->ok(), qPrintable(m_rig->error()));
    }
    void cleanupTestCase() { m_rig.reset(); }
    void init() { m_rig->failures.clear(); }

    void aliceIsHeardAndHerCameraFollowsHer()
    {
        auto alice = m_rig->makeRoom();
        auto bruno = m_rig->makeRoom();
        m_rig->joinPair(*alice, *bruno, QStringLiteral("tone:440"),
                        QStringLiteral("colour:#ff0000"), QStringLiteral("tone:660"));
        QTRY_VERIFY_WITH_TIMEOUT(alice->roomMedia() && bruno->roomMedia(), 30000);
        const QString mic = sidOf(*alice, TrackSource::Microphone);
        const QString camera = sidOf(*alice, TrackSource::Camera);
        QVERIFY(!mic.isEmpty() && !camera.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(alice->roomMedia()->isPublished(TrackSource::Camera), 30000);

        // The own tile's capture is the camera's.
        QVERIFY(alice->cameraTrack());
        QTRY_VERIFY_WITH_TIMEOUT(
            near(m_rig->textures->frame(alice->cameraTrack()->textureId()), Qt::red), 20000);

        // Bruno's tile of her camera shows its colour.
        const auto remoteFrame = [this](DevRoom &room, const QString &sid) {
            const qint64 texture = room.roomMedia() ? room.roomMedia()->remoteTexture(sid) : 0;
            return texture ? m_rig->textures->frame(texture) : QImage();
        };
        QVERIFY2(CallMediaRig::within(kFirstMediaMs,
                                      [&] { return near(remoteFrame(*bruno, camera), Qt::red); }),
                 "his tile of her camera never shows it");

        // Alice's tone reaches Bruno's output.
        QVERIFY2(
            CallMediaRig::within(kFirstMediaMs, [&] { return CallMediaRig::hears(*bruno, 440); }),
            "Bruno does not hear Alice");

        // She mutes: the capture keeps running, Bruno hears silence.
        wait(alice->localParticipant()->setMicrophoneEnabled(false));
        QVERIFY2(CallMediaRig::within(60000, [&] { return probe(*bruno).level < 0.003; }),
                 "Bruno still hears Alice");
        QCOMPARE(wait(mediaOf(*alice).state()).captures, 2);
        // Unmuted, the tone is back.
        wait(alice->localParticipant()->setMicrophoneEnabled(true));
        QVERIFY2(CallMediaRig::within(60000, [&] { return CallMediaRig::hears(*bruno, 440); }),
                 "Bruno does not hear Alice unmuted");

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
        QVERIFY2(CallMediaRig::within(60000, [&] { return probe(*bruno).level < 0.003; }),
                 "Bruno still hears Alice");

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
            near(m_rig->textures->frame(alice->cameraTrack()->textureId()), Qt::blue), 20000);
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
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->host->sessionCount(), 0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(DevRoom::mediaSessions(), 0, 20000);
        QVERIFY2(m_rig->failures.isEmpty(), qPrintable(failure()));
    }

    // Bruno's meeting screen, offscreen, in a call the call engine runs over
    // a room with media: his tile of Alice shows her camera, her avatar while
    // the camera is off, and her camera again once it is back on.
    // Bruno asks for less of her camera: her one layer is sent smaller, and
    // at full size again once he asks for it.
    void aReceiversQualityResizesTheSendersLayer()
    {
        auto alice = m_rig->makeRoom();
        auto bruno = m_rig->makeRoom();
        m_rig->joinPair(*alice, *bruno, QStringLiteral("tone:440"),
                        QStringLiteral("colour:#ff0000"), QStringLiteral("tone:660"));
        QTRY_VERIFY_WITH_TIMEOUT(alice->roomMedia() && bruno->roomMedia(), 30000);
        const QString camera = sidOf(*alice, TrackSource::Camera);
        const auto width = [&] {
            const qint64 texture =
                bruno->roomMedia() ? bruno->roomMedia()->remoteTexture(camera) : 0;
            return texture ? m_rig->textures->frame(texture).width() : 0;
        };
        QVERIFY2(CallMediaRig::within(kFirstMediaMs, [&] { return width() == 320; }),
                 qPrintable(QString::number(width())));
        RemoteParticipant *her = bruno->remoteParticipant(alice->localParticipant()->identity());
        QVERIFY(her);
        const TrackPublicationPtr pub = her->publication(camera);
        QVERIFY(pub);
        wait(pub->setVideoQuality(VideoQuality::Low));
        QVERIFY2(CallMediaRig::within(30000, [&] { return width() == 80; }),
                 qPrintable(QString::number(width())));
        wait(pub->setVideoQuality(VideoQuality::Medium));
        QVERIFY2(CallMediaRig::within(30000, [&] { return width() == 160; }),
                 qPrintable(QString::number(width())));
        wait(pub->setVideoQuality(VideoQuality::High));
        QVERIFY2(CallMediaRig::within(30000, [&] { return width() == 320; }),
                 qPrintable(QString::number(width())));
        wait(alice->disconnect());
        wait(bruno->disconnect());
    }

    void brunosTileOfHerFollowsHerCamera()
    {
        auto alice = m_rig->makeRoom();
        wait(alice->setAudioInput(QStringLiteral("tone:440")));
        wait(alice->setVideoInput(QStringLiteral("colour:#ff0000")));
        wait(alice->connect(m_rig->url(), CallMediaRig::token(*m_rig->alice), {true, true, false}));
        const QString aliceId = alice->localParticipant()->identity();
        QTRY_VERIFY_WITH_TIMEOUT(alice->roomMedia(), 30000);

        zeltest::DevCallEngine bruno(
            m_rig->fixture(), *m_rig->bruno,
            [rooms = m_rig->engineRooms()](CallKitDeps &deps) { deps.roomFactory = rooms; });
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

            QVERIFY2(CallMediaRig::within(kFirstMediaMs,
                                          [&] { return pointsNear(shot(), Qt::red) > grid / 2; }),
                     "his tile never shows her camera");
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
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->host->sessionCount(), 0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(DevRoom::mediaSessions(), 0, 20000);
        QVERIFY2(m_rig->failures.isEmpty(), qPrintable(failure()));
    }
};

QTEST_MAIN(TstDevRoomCallMedia)
#include "tst_dev_room_call_media.moc"
