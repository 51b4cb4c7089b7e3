// Pictures that start only with a key frame, through the dev server's
// forwarding server on the media stack plug-in's test devices. Alice's test
// camera makes key frames only at its start and when asked (as a browser's
// encoder does), so when Bruno joins later the first packets he receives of
// her camera cannot be decoded. That remote video must not hold any other
// part of his call: his own tone and colour still reach Alice. And his
// request for a key frame travels through the server to her encoder, so her
// picture shows on his side; again when he leaves and joins once more.
#include "call_media_rig.h"

#include <QtTest>

using namespace zel;
using zeltest::CallMediaRig;
using zeltest::wait;

namespace {

// The first media of a process also loads the codecs, which a loaded machine
// can take long over: waits for it run on the clock, not on tries.
constexpr int kLateJoinFirstMediaMs = 90000;
constexpr int kLateJoinMediaMs = 30000;

const QString kKeyFramesOnRequest = QStringLiteral(";keyframes=request");

} // namespace

class TstDevRoomKeyFrames : public QObject
{
    Q_OBJECT
    std::unique_ptr<CallMediaRig> m_rig;

    QString failure() const { return m_rig->firstFailure(); }

private Q_SLOTS:
    void initTestCase()
    {
        m_rig = std::make_unique<CallMediaRig>();
        QVERIFY2(m_rig->ok(), qPrintable(m_rig->error()));
    }
    void cleanupTestCase() { m_rig.reset(); }
    void init() { m_rig->failures.clear(); }

    void aLateJoinerGetsAKeyFrameAndKeepsHisOwnMedia()
    {
        auto alice = m_rig->makeRoom();
        wait(alice->setAudioInput(QStringLiteral("tone:440")));
        wait(alice->setVideoInput(QStringLiteral("colour:#ff0000") + kKeyFramesOnRequest));
        wait(alice->connect(m_rig->url(), CallMediaRig::token(*m_rig->alice), {true, true, false}));
        QTRY_VERIFY_WITH_TIMEOUT(alice->roomMedia(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(alice->roomMedia()->isPublished(TrackSource::Camera), 30000);
        const QString camera = CallMediaRig::sidOf(*alice, TrackSource::Camera);
        QVERIFY(!camera.isEmpty());
        // Her stream runs well past its first key frame before anyone watches.
        QVERIFY2(
            CallMediaRig::within(kLateJoinFirstMediaMs,
                                 [&] {
                                     return wait(alice->transportState(RoomTransport::Publisher)) ==
                                            QStringLiteral("connected");
                                 }),
            "Alice's publisher never connects");
        QTest::qWait(3000);

        for (int round = 0; round < 2; ++round) {
            auto bruno = m_rig->makeRoom();
            wait(bruno->setAudioInput(QStringLiteral("tone:660")));
            wait(bruno->setVideoInput(QStringLiteral("colour:#0000ff") + kKeyFramesOnRequest));
            // He joins watching, and turns his microphone and camera on once
            // her camera's stream reaches him (his decoder still waiting for
            // its first key frame).
            wait(bruno->connect(m_rig->url(), CallMediaRig::token(*m_rig->bruno),
                                {false, false, false}));
            QTRY_VERIFY_WITH_TIMEOUT(bruno->roomMedia(), 30000);
            QElapsedTimer clock;
            clock.start();
            QVERIFY2(
                CallMediaRig::within(kLateJoinFirstMediaMs,
                                     [&] { return bruno->roomMedia()->remoteTexture(camera); }),
                "her camera's stream never reaches Bruno");
            wait(bruno->localParticipant()->setMicrophoneEnabled(true));
            wait(bruno->localParticipant()->setCameraEnabled(true));
            QTRY_VERIFY_WITH_TIMEOUT(bruno->roomMedia()->isPublished(TrackSource::Camera), 30000);
            const QString his = CallMediaRig::sidOf(*bruno, TrackSource::Camera);

            // His own media was never held up by hers.
            QVERIFY2(CallMediaRig::within(kLateJoinMediaMs,
                                          [&] { return CallMediaRig::hears(*alice, 660); }),
                     qPrintable(QStringLiteral("round %1: Alice does not hear Bruno").arg(round)));
            QVERIFY2(
                CallMediaRig::within(
                    kLateJoinMediaMs,
                    [&] { return CallMediaRig::near(m_rig->remoteFrame(*alice, his), Qt::blue); }),
                qPrintable(QStringLiteral("round %1: Alice does not see Bruno").arg(round)));
            // His picture of her camera starts with the key frame his request
            // brought; her encoder makes no other.
            QVERIFY2(CallMediaRig::within(kLateJoinFirstMediaMs,
                                          [&] {
                                              return CallMediaRig::near(
                                                  m_rig->remoteFrame(*bruno, camera), Qt::red);
                                          }),
                     qPrintable(QStringLiteral("round %1: Bruno never sees Alice's camera; %2")
                                    .arg(round)
                                    .arg(failure())));
            qInfo("round %d: Alice's picture on Bruno's side %lld ms after his media opened", round,
                  clock.elapsed());

            QVERIFY2(m_rig->failures.isEmpty(), qPrintable(failure()));
            wait(bruno->disconnect());
        }
        wait(alice->disconnect());
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->host->sessionCount(), 0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(DevRoom::mediaSessions(), 0, 20000);
    }
};

QTEST_MAIN(TstDevRoomKeyFrames)
#include "tst_dev_room_key_frames.moc"
