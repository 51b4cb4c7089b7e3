#pragma once

// Two people calling each other through the dev server's forwarding server
// with the media stack plug-in's media component on its test devices: the
// dev server, Alice's and Bruno's sign-ins, the plug-in's device and call
// hosts on an in-process channel, and rooms that open real media sessions.
// A test makes one in initTestCase and drops it in cleanupTestCase; its
// binary needs ZEL_MEDIA_TEST_DEVICES set. A rig made `WithEngine` runs the
// hosts on a real engine, whose textures the meeting screen's views draw.

#include "core/callkit/media/call_media_session.h"
#include "core/callkit/media/media_channel_values.h"
#include "core/callkit/room/dev_room.h"
#include "core/callkit/room/participant.h"
#include "dev_server_fixture.h"
#include "media_hosting.h"
#include "wait_task.h"

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>

#include <memory>

namespace zeltest {

class CallMediaRig
{
public:
    enum Hosting { OnChannel, WithEngine };

    // `server`: the dev server's options (test control is always on).
    explicit CallMediaRig(Hosting hosting = OnChannel, zeldev::DevServerOptions server = {})
    {
        server.testControl = true;
        m_fixture = std::make_unique<zeldev::DevServerFixture>(std::move(server));
        if (!m_fixture->ok())
            return;
        alice = std::make_unique<zeldev::TestClient>(*m_fixture);
        alice->signIn(1);
        bruno = std::make_unique<zeldev::TestClient>(*m_fixture);
        bruno->signIn(2);
        m_hosting = std::make_unique<MediaHosting>(hosting == WithEngine);
        textures = m_hosting->textures;
        captures = m_hosting->captures.get();
        host = m_hosting->host.get();
    }
    ~CallMediaRig()
    {
        host = nullptr;
        captures = nullptr;
        textures = nullptr;
        m_hosting.reset();
    }

    QSslConfiguration tls() const { return m_fixture->tls(); }
    // The call engine's rooms, as the client builds them: the room layer over
    // the media component, against this rig's server.
    std::function<std::unique_ptr<zel::Room>(const zel::RoomOptions &)> engineRooms() const
    {
        return [tls = tls()](const zel::RoomOptions &options) -> std::unique_ptr<zel::Room> {
            auto room = std::make_unique<zel::DevRoom>(options, tls);
            room->setSignalTimeoutMs(10000);
            room->setMediaFactory(&zel::CallMediaSession::open);
            return room;
        };
    }
    zeldev::DevServerFixture &fixture() { return *m_fixture; }

    bool ok() const { return m_fixture->ok(); }
    QString error() const { return m_fixture->error(); }
    // The first room failure kept, as its message ("" when none came).
    QString firstFailure() const
    {
        return failures.isEmpty() ? QString() : failures.first().message();
    }

    // The dev server's room socket.
    QString url() const
    {
        QString u = m_fixture->site();
        u.replace(QStringLiteral("https://"), QStringLiteral("wss://"));
        return u + QStringLiteral("/rtc");
    }
    // A room token of the one-to-one chat of Alice and Bruno.
    static QString token(zeldev::TestClient &client)
    {
        const auto r = client.rpc(QStringLiteral("meet/token/create"),
                                  zeldev::Json{{"accId", "ws-acme"}, {"actorId", "acme-p2p-1-2"}});
        return QString::fromStdString(r.json["result"]["token"].get<std::string>());
    }
    // A small camera, and the room options' audio processing on.
    static zel::RoomOptions smallCall()
    {
        zel::RoomOptions o;
        o.camera.width = 320;
        o.camera.height = 180;
        o.camera.fps = 15;
        o.microphone.echoCancellation = o.microphone.noiseSuppression = true;
        o.microphone.autoGainControl = o.microphone.highPassFilter = true;
        return o;
    }
    // A room whose failures are kept in `failures`.
    std::unique_ptr<zel::DevRoom> makeRoom()
    {
        auto room = std::make_unique<zel::DevRoom>(smallCall(), m_fixture->tls());
        room->setSignalTimeoutMs(10000);
        room->setFailureHook([this](const zel::RoomError &e) { failures << e; });
        room->setMediaFactory(&zel::CallMediaSession::open);
        return room;
    }

    // Alice joins with her microphone and camera on the given test devices,
    // Bruno with his microphone on his (the server forwards only to those
    // whose first published track opened their peer connection).
    void joinPair(zel::DevRoom &alice, zel::DevRoom &bruno, const QString &aliceMicrophone,
                  const QString &aliceCamera, const QString &brunoMicrophone)
    {
        wait(alice.setAudioInput(aliceMicrophone));
        wait(alice.setVideoInput(aliceCamera));
        wait(alice.connect(url(), token(*this->alice), {true, true, false}));
        wait(bruno.setAudioInput(brunoMicrophone));
        wait(bruno.connect(url(), token(*this->bruno), {true, false, false}));
    }

    static zel::CallMediaChannel &mediaOf(zel::DevRoom &room)
    {
        return static_cast<zel::CallMediaSession *>(room.roomMedia())->link().media();
    }
    static QString sidOf(zel::DevRoom &room, zel::TrackSource source)
    {
        zel::LocalParticipant *local = room.localParticipant();
        const auto pub = local ? local->publicationBySource(source) : nullptr;
        return pub ? pub->sid() : QString();
    }
    // What a test output of the room recorded (empty: the one playing);
    // nothing while the room has no media session.
    static zel::CallMediaChannel::OutputProbe probe(zel::DevRoom &room, const QString &output = {})
    {
        if (!room.roomMedia())
            return {};
        return wait(mediaOf(room).probeOutput(500, output));
    }
    // Whether the room's output plays the tone (± 10 Hz) loud enough to hear.
    static bool hears(zel::DevRoom &room, double frequency)
    {
        const auto p = probe(room);
        return qAbs(p.frequency - frequency) <= 10 && p.level > 0.01;
    }
    // A room test control ("/_test/room/<path>") of the room both join.
    zeldev::Json control(const QString &path, zeldev::Json body)
    {
        body["room"] = "acme-p2p-1-2";
        return alice->control(QStringLiteral("/_test/room/") + path, body).json;
    }
    // The newest picture of a forwarded video track in the room.
    QImage remoteFrame(zel::DevRoom &room, const QString &sid) const
    {
        const qint64 texture = room.roomMedia() ? room.roomMedia()->remoteTexture(sid) : 0;
        return texture ? textures->frame(texture) : QImage();
    }
    // Takes a test device away, or brings it back, through the media stack's
    // test control, as a device is unplugged or plugged in; false when
    // nothing changed.
    static bool unplug(const QString &deviceId)
    {
        return testControl(QStringLiteral("devices.testUnplug"), deviceId);
    }
    static bool plug(const QString &deviceId)
    {
        return testControl(QStringLiteral("devices.testPlug"), deviceId);
    }
    // A test microphone's capture stops delivering samples while it stays
    // listed, as a device whose driver hangs, or delivers them again; false
    // when nothing changed.
    static bool stall(const QString &deviceId, bool stalled)
    {
        engine::Value args = zel::mediaMapOf(
            {{"deviceId", engine::Value(deviceId)}, {"stalled", engine::Value(stalled)}});
        const engine::Value r = wait(zel::mediaChannelCall(
            QStringLiteral("devices.testStall"), std::move(args), QStringLiteral("noDevice")));
        return r.toBool();
    }
    static bool testControl(const QString &method, const QString &deviceId)
    {
        engine::Value args = zel::mediaMapOf({{"deviceId", engine::Value(deviceId)}});
        const engine::Value r =
            wait(zel::mediaChannelCall(method, std::move(args), QStringLiteral("noDevice")));
        return r.toBool();
    }
    // Whether the condition holds within the time, asked every 100 ms. Unlike
    // QTRY, whose count leaves out the time its condition takes, this ends on
    // time however slow the condition (an analysis of recorded sound).
    template <class Condition> static bool within(int ms, Condition condition)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > ms)
                return false;
            QTest::qWait(100);
        }
        return true;
    }
    // Whether a picture's centre is near a colour.
    static bool near(const QImage &frame, const QColor &want)
    {
        if (frame.isNull())
            return false;
        const QColor c = frame.pixelColor(frame.width() / 2, frame.height() / 2);
        return qAbs(c.red() - want.red()) < 40 && qAbs(c.green() - want.green()) < 40 &&
               qAbs(c.blue() - want.blue()) < 40;
    }

    std::unique_ptr<zeldev::TestClient> alice;
    std::unique_ptr<zeldev::TestClient> bruno;
    engine::TextureRegistrar *textures = nullptr;
    zel_plugins::MediaCaptureHost *captures = nullptr;
    zel_plugins::CallMediaHost *host = nullptr;
    QList<zel::RoomError> failures;

private:
    std::unique_ptr<zeldev::DevServerFixture> m_fixture;
    std::unique_ptr<MediaHosting> m_hosting;
};

} // namespace zeltest
