// Devices chosen during a call, through the engine's device selection (the
// devices controller over the call's device source), with two rooms calling
// each other through the dev server on the media component's test devices:
// another microphone, camera or output takes over the running capture or
// playback without a new negotiation; a device in use that goes away is
// replaced by the default one and the user told, and when none of its kind
// is left the microphone is turned off.
#include "call_media_rig.h"
#include "screens/meeting/devices/call_device_messages.h"
#include "screens/meeting/devices/call_devices_controller.h"
#include "screens/meeting/devices/livekit_call_device_source.h"
#include "utils/detached.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zel;
using zeltest::CallMediaRig;
using zeltest::wait;

namespace {

// One participant's device choice in the call, as the control bar makes it;
// what the user would be told is kept in order.
struct CallDevices
{
    explicit CallDevices(DevRoom *room)
        : source(CallDeviceSurface::call, [room] { return room; })
        , controller([this](CallDeviceKind kind) { told << callDeviceLostMessage(kind); }, &source,
                     CallDeviceSurface::call)
    {}
    std::optional<CallDevice> listed(CallDeviceKind kind, const QString &id) const
    {
        for (const CallDevice &d : controller.devices(kind))
            if (d.id == id)
                return d;
        return std::nullopt;
    }
    bool select(CallDeviceKind kind, const QString &id)
    {
        const std::optional<CallDevice> device = listed(kind, id);
        return device && wait(controller.select(*device));
    }

    LiveKitCallDeviceSource source;
    CallDevicesController controller;
    QStringList told;
};

// The descriptions a media session made for one of its transports: a
// publisher's offer or a subscriber's answer means a new negotiation.
int described(const QSignalSpy &spy, const char *transport)
{
    int n = 0;
    for (const QList<QVariant> &args : spy)
        if (args.at(0).toString() == QLatin1String(transport))
            ++n;
    return n;
}

} // namespace

class TstDevRoomDeviceSwitch : public QObject
{
    Q_OBJECT
    std::unique_ptr<CallMediaRig> m_rig;
    std::unique_ptr<DevRoom> m_alice;
    std::unique_ptr<DevRoom> m_bruno;

    double heard(const QString &output = {})
    {
        return CallMediaRig::probe(*m_bruno, output).frequency;
    }
    QImage brunosTileOfAlice()
    {
        return m_rig->remoteFrame(*m_bruno, CallMediaRig::sidOf(*m_alice, TrackSource::Camera));
    }

    // Alice joins with her microphone and camera on the given test devices,
    // Bruno with a silent microphone; both hear and see what flows.
    void join(const QString &microphone, const QString &camera)
    {
        m_alice = m_rig->makeRoom();
        m_bruno = m_rig->makeRoom();
        wait(m_alice->setAudioInput(microphone));
        wait(m_alice->setVideoInput(camera));
        wait(m_alice->connect(m_rig->url(), CallMediaRig::token(*m_rig->alice),
                              {true, true, false}));
        // Bruno's peer connection opens with his first track.
        wait(m_bruno->setAudioInput(QStringLiteral("silence")));
        wait(m_bruno->connect(m_rig->url(), CallMediaRig::token(*m_rig->bruno),
                              {true, false, false}));
        QTRY_VERIFY_WITH_TIMEOUT(m_alice->roomMedia() && m_bruno->roomMedia(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(m_alice->roomMedia()->isPublished(TrackSource::Camera), 30000);
        const double tone = microphone.section(QLatin1Char(':'), 1).toDouble();
        // The first media of the process also loads the codecs, which a
        // loaded machine can take long over.
        QVERIFY2(CallMediaRig::within(90000, [&] { return qAbs(heard() - tone) <= 10; }),
                 qPrintable(QStringLiteral("heard %1 Hz").arg(heard())));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_rig = std::make_unique<CallMediaRig>();
        QVERIFY2(m_rig->ok(), qPrintable(m_rig->error()));
    }
    void cleanup()
    {
        if (m_alice)
            wait(m_alice->disconnect());
        if (m_bruno)
            wait(m_bruno->disconnect());
        m_alice.reset();
        m_bruno.reset();
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->host->sessionCount(), 0, 20000);
        // Every test device is back for the next test.
        for (const char *id : {"tone:440", "tone:660", "colour:#ff0000", "record:1"})
            CallMediaRig::plug(QString::fromLatin1(id));
        m_rig->failures.clear();
    }
    void cleanupTestCase() { m_rig.reset(); }

    // Another microphone, camera and output chosen mid-call: Bruno hears the
    // other tone, sees the other colour and his output moves, while both
    // peer connections keep their negotiation.
    void choosingAnotherDeviceMovesTheRunningCall()
    {
        join(QStringLiteral("tone:440"), QStringLiteral("colour:#ff0000"));
        QVERIFY2(CallMediaRig::within(
                     60000, [&] { return CallMediaRig::near(brunosTileOfAlice(), Qt::red); }),
                 "Bruno never sees her camera");
        const QString mic = CallMediaRig::sidOf(*m_alice, TrackSource::Microphone);
        const QString camera = CallMediaRig::sidOf(*m_alice, TrackSource::Camera);
        CallDevices alices(m_alice.get());
        CallDevices brunos(m_bruno.get());
        wait(alices.controller.refresh());
        wait(brunos.controller.refresh());
        QSignalSpy aliceSignals(&CallMediaRig::mediaOf(*m_alice),
                                &CallMediaChannel::localDescription);
        QSignalSpy brunoSignals(&CallMediaRig::mediaOf(*m_bruno),
                                &CallMediaChannel::localDescription);

        // The microphone: Bruno's output changes its strongest frequency.
        QVERIFY(alices.select(CallDeviceKind::mic, QStringLiteral("tone:660")));
        QCOMPARE(m_alice->audioInput(), QStringLiteral("tone:660"));
        QVERIFY2(CallMediaRig::within(20000, [&] { return qAbs(heard() - 660) <= 10; }),
                 qPrintable(QStringLiteral("heard %1 Hz").arg(heard())));
        QVERIFY(CallMediaRig::probe(*m_bruno).level > 0.01);

        // The camera: Bruno's tile of her, and her own, change colour.
        QVERIFY(alices.select(CallDeviceKind::camera, QStringLiteral("colour:#0000ff")));
        QTRY_VERIFY_WITH_TIMEOUT(CallMediaRig::near(brunosTileOfAlice(), Qt::blue), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            CallMediaRig::near(m_rig->textures->frame(m_alice->cameraTrack()->textureId()),
                               Qt::blue),
            20000);
        QCOMPARE(m_alice->cameraTrack()->deviceId(), QStringLiteral("colour:#0000ff"));

        // The output: Bruno's playback moves to the other test output, and the
        // first one records nothing more.
        QVERIFY(brunos.select(CallDeviceKind::output, QStringLiteral("record:2")));
        QCOMPARE(m_bruno->audioOutput(), QStringLiteral("record:2"));
        QCOMPARE(CallMediaRig::probe(*m_bruno).deviceId, QStringLiteral("record:2"));
        QVERIFY2(CallMediaRig::within(
                     20000, [&] { return qAbs(heard(QStringLiteral("record:2")) - 660) <= 10; }),
                 qPrintable(QStringLiteral("heard %1 Hz").arg(heard(QStringLiteral("record:2")))));
        QVERIFY(CallMediaRig::probe(*m_bruno, QStringLiteral("record:2")).level > 0.01);
        const qint64 lastOnFirst =
            CallMediaRig::probe(*m_bruno, QStringLiteral("record:1")).newestAtUs;
        QTest::qWait(500);
        QCOMPARE(CallMediaRig::probe(*m_bruno, QStringLiteral("record:1")).newestAtUs, lastOnFirst);
        QVERIFY(CallMediaRig::probe(*m_bruno, QStringLiteral("record:2")).newestAtUs > lastOnFirst);

        // Nothing was negotiated again, and the publications are the same.
        QCOMPARE(described(aliceSignals, "publisher"), 0);
        QCOMPARE(described(brunoSignals, "subscriber"), 0);
        QCOMPARE(CallMediaRig::sidOf(*m_alice, TrackSource::Microphone), mic);
        QCOMPARE(CallMediaRig::sidOf(*m_alice, TrackSource::Camera), camera);
        QCOMPARE(wait(CallMediaRig::mediaOf(*m_alice).state()).captures, 2);
        QVERIFY(alices.told.isEmpty() && brunos.told.isEmpty());
        QVERIFY2(
            m_rig->failures.isEmpty(),
            qPrintable(m_rig->failures.isEmpty() ? QString() : m_rig->failures.first().message()));
    }

    // A device in use that goes away is replaced by the default one and the
    // user told; when the last microphone goes, the microphone is turned off
    // and the user told that instead.
    void aDeviceThatGoesIsReplacedUntilNoneIsLeft()
    {
        join(QStringLiteral("tone:660"), QStringLiteral("colour:#ff0000"));
        QTRY_VERIFY_WITH_TIMEOUT(CallMediaRig::near(brunosTileOfAlice(), Qt::red), 30000);
        CallDevices alices(m_alice.get());
        QStringList noneLeft;
        DevRoom *alice = m_alice.get();
        alices.controller.setNoneLeft([&noneLeft, alice](CallDeviceKind kind) {
            noneLeft << callDeviceNoneLeftMessage(kind);
            // What turning the microphone off comes to in the room.
            if (kind == CallDeviceKind::mic && alice->localParticipant())
                detached(alice->localParticipant()->setMicrophoneEnabled(false),
                         QStringLiteral("test microphone off"));
        });
        wait(alices.controller.refresh());
        QCOMPARE(alices.controller.selected(CallDeviceKind::mic)->id, QStringLiteral("tone:660"));

        // The microphone in use goes: the default one takes over, with the message.
        QVERIFY(CallMediaRig::unplug(QStringLiteral("tone:660")));
        QTRY_COMPARE_WITH_TIMEOUT(
            alices.told, QStringList{"Microphone disconnected. Using the default one."}, 10000);
        QCOMPARE(m_alice->audioInput(), QStringLiteral("tone:440"));
        QCOMPARE(alices.controller.selected(CallDeviceKind::mic)->id, QStringLiteral("tone:440"));
        QVERIFY2(CallMediaRig::within(20000, [&] { return qAbs(heard() - 440) <= 10; }),
                 qPrintable(QStringLiteral("heard %1 Hz").arg(heard())));
        QVERIFY(CallMediaRig::probe(*m_bruno).level > 0.01);

        // So does the camera in use.
        QVERIFY(CallMediaRig::unplug(QStringLiteral("colour:#ff0000")));
        QTRY_COMPARE_WITH_TIMEOUT(alices.told.size(), 2, 10000);
        QCOMPARE(alices.told.last(), QStringLiteral("Camera disconnected. Using the default one."));
        QTRY_VERIFY_WITH_TIMEOUT(CallMediaRig::near(brunosTileOfAlice(), Qt::blue), 20000);

        // The last microphone goes: no default is announced, the microphone
        // is turned off and Bruno hears nothing.
        QVERIFY(noneLeft.isEmpty());
        QVERIFY(CallMediaRig::unplug(QStringLiteral("tone:440")));
        QTRY_COMPARE_WITH_TIMEOUT(noneLeft, QStringList{"Microphone off"}, 10000);
        QCOMPARE(alices.told.size(), 2);
        QVERIFY(alices.controller.devices(CallDeviceKind::mic).isEmpty());
        QVERIFY(!alices.controller.selected(CallDeviceKind::mic));
        const auto micPub =
            m_alice->localParticipant()->publicationBySource(TrackSource::Microphone);
        QVERIFY(micPub);
        QTRY_VERIFY_WITH_TIMEOUT(micPub->isMuted(), 10000);
        QVERIFY(CallMediaRig::within(20000,
                                     [&] { return CallMediaRig::probe(*m_bruno).level < 0.003; }));

        // The room no longer names the microphone that went: one plugged in
        // later is what turning the microphone on opens.
        QTRY_COMPARE_WITH_TIMEOUT(m_alice->audioInput(), QString(), 10000);
        QVERIFY(CallMediaRig::plug(QStringLiteral("tone:440")));
        QTRY_COMPARE_WITH_TIMEOUT(alices.controller.devices(CallDeviceKind::mic).size(), 1, 10000);
        QCOMPARE(alices.controller.selected(CallDeviceKind::mic)->id, QStringLiteral("tone:440"));
        wait(m_alice->localParticipant()->setMicrophoneEnabled(true));
        QVERIFY(!micPub->isMuted());
        QVERIFY2(CallMediaRig::within(20000, [&] { return CallMediaRig::hears(*m_bruno, 440); }),
                 qPrintable(QStringLiteral("heard %1 Hz at level %2")
                                .arg(heard())
                                .arg(CallMediaRig::probe(*m_bruno).level)));
        QCOMPARE(noneLeft.size(), 1);
        QVERIFY2(
            m_rig->failures.isEmpty(),
            qPrintable(m_rig->failures.isEmpty() ? QString() : m_rig->failures.first().message()));
    }
};

QTEST_MAIN(TstDevRoomDeviceSwitch)
#include "tst_dev_room_device_switch.moc"
