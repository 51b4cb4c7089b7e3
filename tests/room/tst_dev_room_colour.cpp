// Colours as another VP8 implementation reads and writes them. VP8 carries no
// colour matrix: a receiver reads every picture in BT.601, whatever its size.
// Alice's client sends a solid red camera at 1280 x 720 through the dev
// server's forwarding server to Carla, a participant made of webrtcbin that
// reads what it decodes in BT.601; Carla sends red at that size, written in
// BT.601, and Alice's tile of it shows red. Both within 3 of (255, 0, 0).
#include "call_media_rig.h"
#include "core/callkit/media/call_media_session.h"
#include "webrtc_test_peer.h"

#include <QtTest>

using namespace zel;
using zeltest::CallMediaRig;
using zeltest::wait;

namespace {

// The first media of a process also loads the codecs, which a loaded machine
// can take long over: waits for it run on the clock, not on tries.
constexpr int kColourMediaMs = 90000;

bool isRed(const QColor &c)
{
    return c.isValid() && c.red() >= 252 && c.green() <= 3 && c.blue() <= 3;
}

QColor centre(const QImage &frame)
{
    return frame.isNull() ? QColor() : frame.pixelColor(frame.width() / 2, frame.height() / 2);
}

} // namespace

class TstDevRoomColour : public QObject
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

    void redStaysRedAt720p()
    {
        RoomOptions options = CallMediaRig::smallCall();
        options.camera.width = 1280;
        options.camera.height = 720;
        auto alice = std::make_unique<DevRoom>(options, m_rig->tls());
        alice->setSignalTimeoutMs(10000);
        alice->setMediaFactory(&CallMediaSession::open);
        wait(alice->setAudioInput(QStringLiteral("tone:440")));
        wait(alice->setVideoInput(QStringLiteral("colour:#ff0000")));
        wait(alice->connect(m_rig->url(), CallMediaRig::token(*m_rig->alice), {true, true, false}));
        QTRY_VERIFY_WITH_TIMEOUT(alice->roomMedia(), 30000);

        zeldev::WebRtcTestPeer carla(m_rig->fixture(), QStringLiteral("carla"));
        carla.setVideoSize(1280, 720);
        QVERIFY(carla.join(QStringLiteral("acme-p2p-1-2")));
        const QString mic = carla.publish(QStringLiteral("microphone"));
        const QString camera = carla.publish(QStringLiteral("camera"));
        QVERIFY(!camera.isEmpty());
        QVERIFY(carla.startMedia(660, 0xff0000, mic, camera));

        // Carla reads Alice's camera as red.
        QVERIFY2(
            CallMediaRig::within(kColourMediaMs,
                                 [&] {
                                     const auto pixel = carla.lastPixel();
                                     return pixel && isRed(*pixel);
                                 }),
            qPrintable(
                QStringLiteral("Carla sees %1").arg(carla.lastPixel().value_or(QColor()).name())));
        // Alice's tile of Carla's camera is red, at its size.
        QVERIFY2(
            CallMediaRig::within(kColourMediaMs,
                                 [&] { return isRed(centre(m_rig->remoteFrame(*alice, camera))); }),
            qPrintable(QStringLiteral("Alice sees %1")
                           .arg(centre(m_rig->remoteFrame(*alice, camera)).name())));
        QCOMPARE(m_rig->remoteFrame(*alice, camera).size(), QSize(1280, 720));

        wait(alice->disconnect());
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->host->sessionCount(), 0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(DevRoom::mediaSessions(), 0, 20000);
    }
};

QTEST_MAIN(TstDevRoomColour)
#include "tst_dev_room_colour.moc"
