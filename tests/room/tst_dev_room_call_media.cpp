// Two rooms calling each other through the dev server's forwarding server,
// with the media stack plug-in's media component on its test devices: Alice's
// tone reaches Bruno's output, her mute silences it, his unsubscribing stops
// it, her own tile and his tile of her show her camera's colour, her camera
// turned off stops its capture, and leaving closes every pipeline.
#include "call_media_rig.h"

#include <QtTest>

using namespace zel;
using zeltest::CallMediaRig;
using zeltest::wait;

class TstDevRoomCallMedia : public QObject
{
    Q_OBJECT
    std::unique_ptr<CallMediaRig> m_rig;

private Q_SLOTS:
    void initTestCase()
    {
        m_rig = std::make_unique<CallMediaRig>();
        QVERIFY2(m_rig->ok(), qPrintable(m_rig->error()));
    }
    void cleanupTestCase() { m_rig.reset(); }

    void aliceIsHeardAndHerCameraFollowsHer()
    {
        auto alice = m_rig->makeRoom();
        auto bruno = m_rig->makeRoom();
        wait(alice->setAudioInput(QStringLiteral("tone:440")));
        wait(alice->setVideoInput(QStringLiteral("colour:#ff0000")));
        wait(alice->connect(m_rig->url(), CallMediaRig::token(*m_rig->alice), {true, true, false}));
        // The server forwards to participants that have a peer connection,
        // which their first published track opens: Bruno talks too.
        wait(bruno->setAudioInput(QStringLiteral("tone:660")));
        wait(
            bruno->connect(m_rig->url(), CallMediaRig::token(*m_rig->bruno), {true, false, false}));
        QTRY_VERIFY_WITH_TIMEOUT(alice->roomMedia() && bruno->roomMedia(), 30000);
        const QString mic = CallMediaRig::sidOf(*alice, TrackSource::Microphone);
        const QString camera = CallMediaRig::sidOf(*alice, TrackSource::Camera);
        QVERIFY(!mic.isEmpty() && !camera.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(alice->roomMedia()->isPublished(TrackSource::Camera), 30000);

        // The own tile's capture is the camera's.
        QVERIFY(alice->cameraTrack());
        QTRY_VERIFY_WITH_TIMEOUT(
            CallMediaRig::near(m_rig->textures->frame(alice->cameraTrack()->textureId()), Qt::red),
            20000);

        // Bruno's tile of her camera shows its colour.
        const auto remoteFrame = [this](DevRoom &room, const QString &sid) {
            return m_rig->remoteFrame(room, sid);
        };
        QTRY_VERIFY_WITH_TIMEOUT(CallMediaRig::near(remoteFrame(*bruno, camera), Qt::red), 30000);

        // Alice's tone reaches Bruno's output.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(CallMediaRig::probe(*bruno).frequency - 440) <= 10, 40000);
        QVERIFY(CallMediaRig::probe(*bruno).level > 0.01);

        // She mutes: the capture keeps running, Bruno hears silence.
        wait(alice->localParticipant()->setMicrophoneEnabled(false));
        QTRY_VERIFY_WITH_TIMEOUT(CallMediaRig::probe(*bruno).level < 0.003, 20000);
        QCOMPARE(wait(CallMediaRig::mediaOf(*alice).state()).captures, 2);
        // Unmuted, the tone is back.
        wait(alice->localParticipant()->setMicrophoneEnabled(true));
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(CallMediaRig::probe(*bruno).frequency - 440) <= 10, 20000);

        // Bruno unsubscribes: the server stops forwarding it to him.
        const QString aliceId = alice->localParticipant()->identity();
        QVERIFY(bruno->remoteParticipant(aliceId));
        auto heard = bruno->remoteParticipant(aliceId)->publication(mic);
        QVERIFY(heard);
        wait(heard->unsubscribe());
        QTRY_VERIFY_WITH_TIMEOUT(CallMediaRig::probe(*bruno).level < 0.003, 20000);

        // She turns the camera off: its capture stops.
        wait(alice->localParticipant()->setCameraEnabled(false));
        QCOMPARE(wait(CallMediaRig::mediaOf(*alice).state()).captures, 1);
        QVERIFY(!alice->cameraTrack());
        // And on again with another picture, under the same publication.
        wait(alice->setVideoInput(QStringLiteral("colour:#0000ff")));
        wait(alice->localParticipant()->setCameraEnabled(true));
        QCOMPARE(CallMediaRig::sidOf(*alice, TrackSource::Camera), camera);
        QCOMPARE(wait(CallMediaRig::mediaOf(*alice).state()).captures, 2);
        QTRY_VERIFY_WITH_TIMEOUT(
            CallMediaRig::near(m_rig->textures->frame(alice->cameraTrack()->textureId()), Qt::blue),
            20000);
        // Bruno's tile of that camera follows her new picture.
        QTRY_VERIFY_WITH_TIMEOUT(CallMediaRig::near(remoteFrame(*bruno, camera), Qt::blue), 30000);

        // A screen shared after the first negotiation reaches him as a new track.
        wait(alice->localParticipant()->publishScreenShare(QStringLiteral("colour:#00ff00")));
        const QString screen = CallMediaRig::sidOf(*alice, TrackSource::ScreenShare);
        QVERIFY(!screen.isEmpty() && screen != camera);
        QCOMPARE(wait(CallMediaRig::mediaOf(*alice).state()).captures, 3);
        QTRY_VERIFY_WITH_TIMEOUT(CallMediaRig::near(remoteFrame(*bruno, screen), Qt::green), 30000);
        // The camera keeps its own picture beside it.
        QVERIFY(CallMediaRig::near(remoteFrame(*bruno, camera), Qt::blue));
        // She stops sharing: its capture stops.
        wait(alice->localParticipant()->setScreenShareEnabled(false));
        QCOMPARE(wait(CallMediaRig::mediaOf(*alice).state()).captures, 2);

        // Leaving closes every capture and pipeline of both.
        wait(alice->disconnect());
        wait(bruno->disconnect());
        QVERIFY(!alice->roomMedia());
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->host->sessionCount(), 0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(DevRoom::mediaSessions(), 0, 20000);
        QVERIFY2(
            m_rig->failures.isEmpty(),
            qPrintable(m_rig->failures.isEmpty() ? QString() : m_rig->failures.first().message()));
    }
};

QTEST_MAIN(TstDevRoomCallMedia)
#include "tst_dev_room_call_media.moc"
