// A room publishing local devices against the dev server's room emulation:
// captures opened for the join and released with it, a device switch, a
// missing or hanging device failing its own publication only, and the
// QtMultimedia backend of this machine, which may have no device at all.
#include "core/app_binding.h"
#include "core/callkit/media/media_stack_channel.h"
#include "core/callkit/room/dev_room.h"
#include "dev_server_fixture.h"
#include "media_capture_host.h"
#include "synthetic_media_stack.h"
#include "wait_task.h"

#include <QAudioDevice>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QtTest>

using namespace zel;
using zeldev::DevServerFixture;
using zeldev::Json;
using zeldev::TestClient;
using zeltest::SyntheticMediaStack;
using zeltest::wait;

namespace {
// The actor each room token is made for; token() sends it together with the account ws-acme.
const QString kActor = QStringLiteral("acme-p2p-1-2");
} // namespace

// The dev server and the signed-in client are made once and serve the whole class. The bus, the
// synthetic stack and the room are new for each test, so captures, logged calls and failures never
// carry over.
class TstDevRoomMedia : public QObject
{
    Q_OBJECT
    std::unique_ptr<DevServerFixture> m_fixture;
    std::unique_ptr<TestClient> m_alice;
    // Declared before the stack, which is built on its platform side, so the bus is destroyed
    // after it.
    std::unique_ptr<engine::ChannelBus> m_bus;
    std::unique_ptr<SyntheticMediaStack> m_stack;
    std::unique_ptr<DevRoom> m_room;
    // What the room's failure hook reported since init(). A device that fails during a join shows
    // up here, while connect() itself still completes.
    QList<RoomError> m_failures;

    QString url() const
    {
        QString u = m_fixture->site();
        u.replace(QStringLiteral("https://"), QStringLiteral("wss://"));
        return u + QStringLiteral("/rtc");
    }
    // Asks the server for a token on every call. It goes through m_alice, so initTestCase() must
    // have signed her in.
    QString token()
    {
        const auto r = m_alice->rpc(QStringLiteral("meet/token/create"),
                                    Json{{"accId", "ws-acme"}, {"actorId", kActor.toStdString()}});
        return QString::fromStdString(r.json["result"]["token"].get<std::string>());
    }
    // Replaces m_room and returns a reference to it, valid until m_room is reset or this is called
    // again. The hook and the media source are set before any connect(), so the join already uses
    // both.
    DevRoom &makeRoom()
    {
        m_room = std::make_unique<DevRoom>(RoomOptions{}, m_fixture->tls());
        m_room->setSignalTimeoutMs(5000);
        m_room->setFailureHook([this](const RoomError &e) { m_failures << e; });
        // The source is given no messenger: its calls go through the one init() set on AppBinding,
        // and so reach whatever handles the channel on the bus's platform side.
        m_room->setMediaSource(std::make_shared<MediaStackChannel>());
        return *m_room;
    }
    // False as well while the room has no local participant, so it can be asked at any stage.
    static bool published(DevRoom &room, TrackSource source)
    {
        return room.localParticipant() && room.localParticipant()->publicationBySource(source);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_fixture = std::make_unique<DevServerFixture>();
        QVERIFY2(m_fixture->ok(), qPrintable(m_fixture->error()));
        m_alice = std::make_unique<TestClient>(*m_fixture);
        m_alice->signIn(1);
    }
    void init()
    {
        m_failures.clear();
        m_bus = std::make_unique<engine::ChannelBus>();
        m_stack = std::make_unique<SyntheticMediaStack>(m_bus->platformSide());
        AppBinding::setMessenger(m_bus->clientSide());
    }
    // The order matters. The room is disposed while the stack can still answer its stop calls,
    // queued events run while the messenger is still set, and the messenger is cleared before the
    // bus that owns it goes. A test that released its room itself leaves m_room null.
    void cleanup()
    {
        if (m_room)
            wait(m_room->dispose());
        m_room.reset();
        m_alice->control(QStringLiteral("/_test/reset"));
        QCoreApplication::processEvents();
        AppBinding::setMessenger(nullptr);
        m_stack.reset();
        m_bus.reset();
    }

    void joinCapturesAndReleases()
    {
        DevRoom &room = makeRoom();
        // The first two flags ask for the microphone and the camera: {true, true, false} gives two
        // captures, {true, false, false} the microphone alone.
        wait(room.connect(url(), token(), {true, true, false}));
        QCOMPARE(room.connectionState(), RoomConnectionState::Connected);
        QVERIFY(m_failures.isEmpty());
        QVERIFY(published(room, TrackSource::Microphone));
        QVERIFY(published(room, TrackSource::Camera));
        QCOMPARE(room.microphoneTrack()->deviceId(), QStringLiteral("mic-default"));
        QCOMPARE(room.cameraTrack()->deviceId(), QStringLiteral("cam-front"));
        QVERIFY(room.cameraTrack()->textureId() != 0);
        QCOMPARE(m_stack->runningCaptures(), 2);
        QVERIFY(wait(room.microphoneTrack()->stats()).bytes > 0);

        // The new microphone runs before the old one stops.
        wait(room.setAudioInput(QStringLiteral("mic-usb")));
        QCOMPARE(room.audioInput(), QStringLiteral("mic-usb"));
        QCOMPARE(room.microphoneTrack()->deviceId(), QStringLiteral("mic-usb"));
        QTRY_VERIFY(m_stack->calls().contains(QStringLiteral("microphone.stop")));
        // Copied only once the stop is in the log: indexOf() gives -1 for a missing entry, and the
        // comparison below would then fail for a switch that is merely unfinished.
        const QStringList calls = m_stack->calls();
        QVERIFY(calls.indexOf(QStringLiteral("microphone.start mic-usb")) <
                calls.indexOf(QStringLiteral("microphone.stop")));
        // The microphones overlap during the switch; afterwards mic-usb and the camera are left.
        QCOMPARE(m_stack->runningCaptures(), 2);
        // A switch to a device that is gone keeps the running one.
        QVERIFY_THROWS_EXCEPTION(RoomError, wait(room.setAudioInput(QStringLiteral("mic-gone"))));
        // Neither the running track nor the room's chosen input takes the failed device's id.
        QCOMPARE(room.microphoneTrack()->deviceId(), QStringLiteral("mic-usb"));
        QCOMPARE(room.audioInput(), QStringLiteral("mic-usb"));

        wait(room.disconnect());
        // Polled, since a capture's stop may arrive after disconnect() has completed.
        QTRY_COMPARE(m_stack->runningCaptures(), 0);
        QVERIFY(!room.microphoneTrack());
    }

    void missingDeviceFailsItsPublicationOnly()
    {
        m_stack->unplug(QStringLiteral("mic-default"));
        m_stack->unplug(QStringLiteral("mic-usb"));
        DevRoom &room = makeRoom();
        wait(room.connect(url(), token(), {true, true, false}));
        QCOMPARE(room.connectionState(), RoomConnectionState::Connected);
        QVERIFY(!published(room, TrackSource::Microphone));
        QVERIFY(published(room, TrackSource::Camera));
        // One failure, the microphone's: the camera was published and reported nothing.
        QCOMPARE(m_failures.size(), 1);
        QCOMPARE(m_failures.at(0).code(), QStringLiteral("noDevice"));
        QCOMPARE(m_failures.at(0).message(), QStringLiteral("No audio device detected"));
        // Enabling it later fails the same way, and the room stays up.
        try {
            // Asked for directly, the failure is thrown to the caller, where the join passed it to
            // the hook.
            wait(room.localParticipant()->setMicrophoneEnabled(true));
            QFAIL("enabling a microphone without a device succeeded");
        } catch (const RoomError &e) {
            QCOMPARE(e.code(), QStringLiteral("noDevice"));
        }
        QCOMPARE(room.connectionState(), RoomConnectionState::Connected);
        // Once one is plugged in, it publishes.
        m_stack->plug({"mic-new", "New microphone", "audioinput"});
        wait(room.localParticipant()->setMicrophoneEnabled(true));
        QVERIFY(published(room, TrackSource::Microphone));
    }

    void hangingDeviceIsBounded()
    {
        m_stack->setHoldOpens(true);
        DevRoom &room = makeRoom();
        // Set before connect(), so the held open is given up after 300 ms and the join goes on
        // without it.
        room.setCaptureTimeoutMs(300);
        wait(room.connect(url(), token(), {true, false, false}));
        QCOMPARE(room.connectionState(), RoomConnectionState::Connected);
        QVERIFY(!published(room, TrackSource::Microphone));
        QCOMPARE(m_failures.size(), 1);
        QCOMPARE(m_failures.at(0).code(), QStringLiteral("captureTimeout"));
        // The capture that starts late is released at once.
        m_stack->setHoldOpens(false);
        // The room gave up on this open long ago, so nobody would own the capture it now starts.
        // The stop in the log shows that the room still closes it.
        m_stack->releaseHeldOpens();
        QTRY_VERIFY(m_stack->calls().contains(QStringLiteral("microphone.stop")));
        QCOMPARE(m_stack->runningCaptures(), 0);
        QVERIFY(!room.microphoneTrack());
    }

    void screenShareCapturesItsSource()
    {
        DevRoom &room = makeRoom();
        wait(room.connect(url(), token(), {false, false, false}));
        LocalParticipant *local = room.localParticipant();
        // A source that is gone fails the publication only.
        try {
            wait(local->publishScreenShare(QStringLiteral("window:404")));
            QFAIL("sharing a window that is gone succeeded");
        } catch (const RoomError &e) {
            QCOMPARE(e.code(), QStringLiteral("noSource"));
        }
        QVERIFY(!published(room, TrackSource::ScreenShare));
        QCOMPARE(m_stack->runningCaptures(), 0);

        wait(local->publishScreenShare(QStringLiteral("screen:0")));
        QVERIFY(published(room, TrackSource::ScreenShare));
        QVERIFY(local->isScreenShareEnabled());
        QCOMPARE(room.screenTrack()->deviceId(), QStringLiteral("screen:0"));
        // Only the source id was passed, so 1080 is the height the share takes by default.
        QCOMPARE(room.screenTrack()->options().height, 1080);
        // A frame under the track's texture id shows that pictures arrive, not just that the
        // capture started.
        QVERIFY(!m_stack->textures()->frame(room.screenTrack()->textureId()).isNull());
        QCOMPARE(m_stack->runningCaptures(), 1);

        wait(local->setScreenShareEnabled(false));
        QVERIFY(!published(room, TrackSource::ScreenShare));
        QVERIFY(!room.screenTrack());
        QTRY_COMPARE(m_stack->runningCaptures(), 0);
        QCOMPARE(room.connectionState(), RoomConnectionState::Connected);
    }

    // The devices of this machine through QtMultimedia. On a build machine
    // there are none; on a desktop the test checks only that nothing hangs
    // and the join goes on.
    void qtMultimediaBackend()
    {
        // The synthetic stack goes first, as the host below takes over the channel; cleanup() then
        // resets a null pointer.
        m_stack.reset();
        engine::TextureRegistrar textures;
        // The host keeps a pointer to the registrar, so the registrar is declared first and
        // outlives it.
        zel_plugins::MediaCaptureHost host(m_bus->platformSide(), &textures);
        engine::MethodChannel(m_bus->platformSide(), QStringLiteral("zelvaro/media_stack"))
            .setMethodCallHandler([&host](const engine::MethodCall &call,
                                          std::unique_ptr<engine::MethodResult> result) {
                // A call the host does not handle leaves the result here to be answered, so the
                // caller is not kept waiting.
                if (!host.handle(call, result))
                    result->notImplemented();
            });
        const QList<MediaDevice> devices = wait(MediaStackChannel::listDevices());
        const bool hasMicrophone = !QMediaDevices::audioInputs().isEmpty();
        // Every kind counts: one microphone, two cameras and one speaker make four.
        QCOMPARE(devices.size(), QMediaDevices::audioInputs().size() +
                                     QMediaDevices::videoInputs().size() +
                                     QMediaDevices::audioOutputs().size());
        // The default microphone must lead the list. Without one the list may be empty, and
        // first() needs an element.
        if (hasMicrophone) {
            QCOMPARE(devices.first().deviceId,
                     QString::fromUtf8(QMediaDevices::defaultAudioInput().id()));
        }

        DevRoom &room = makeRoom();
        room.setCaptureTimeoutMs(3000);
        wait(room.connect(url(), token(), {true, false, false}));
        QCOMPARE(room.connectionState(), RoomConnectionState::Connected);
        // With a microphone present the outcome is left open, since opening it depends on the
        // desktop.
        if (!hasMicrophone) {
            QVERIFY(!published(room, TrackSource::Microphone));
            QCOMPARE(m_failures.size(), 1);
            QCOMPARE(m_failures.at(0).code(), QStringLiteral("noDevice"));
        }
        wait(room.disconnect());
        // Disposed here and not in cleanup(): the handler refers to the local host, which is gone
        // once this function returns.
        wait(room.dispose());
        m_room.reset();
        QCoreApplication::processEvents();
    }
};

QTEST_MAIN(TstDevRoomMedia)
#include "tst_dev_room_media.moc"
