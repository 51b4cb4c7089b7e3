#pragma once

// Two rooms calling each other through the dev server's forwarding server,
// with the media stack plug-in's media component on its test devices: the
// server, the two signed-in users, the plug-in behind a channel bus, and the
// helpers the call-media tests share. Needs tests/support,
// tests/devserver and plugins/media_stack on the include path.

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

#include <QColor>
#include <QImage>

#include <memory>

namespace zeltest {

class CallMediaRig
{
public:
    // The room both users join: their one-to-one chat's.
    static constexpr const char *kRoom = "acme-p2p-1-2";

    CallMediaRig()
    {
        m_fixture = std::make_unique<zeldev::DevServerFixture>();
        if (!m_fixture->ok())
            return;
        m_alice = std::make_unique<zeldev::TestClient>(*m_fixture);
        m_alice->signIn(1);
        m_bruno = std::make_unique<zeldev::TestClient>(*m_fixture);
        m_bruno->signIn(2);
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
        zel::AppBinding::setMessenger(m_bus->clientSide());
    }
    ~CallMediaRig()
    {
        zel::AppBinding::setMessenger(nullptr);
        m_host.reset();
        m_captures.reset();
        m_bus.reset();
    }
    CallMediaRig(const CallMediaRig &) = delete;
    CallMediaRig &operator=(const CallMediaRig &) = delete;

    bool ok() const { return m_fixture->ok(); }
    QString error() const { return m_fixture->error(); }
    zeldev::TestClient &alice() { return *m_alice; }
    zeldev::TestClient &bruno() { return *m_bruno; }
    engine::TextureRegistrar &textures() { return *m_textures; }
    zel_plugins::CallMediaHost &host() { return *m_host; }

    QString url() const
    {
        QString u = m_fixture->site();
        u.replace(QStringLiteral("https://"), QStringLiteral("wss://"));
        return u + QStringLiteral("/rtc");
    }
    static QString token(zeldev::TestClient &client)
    {
        const auto r = client.rpc(QStringLiteral("meet/token/create"),
                                  zeldev::Json{{"accId", "ws-acme"}, {"actorId", kRoom}});
        return QString::fromStdString(r.json["result"]["token"].get<std::string>());
    }
    // A room test control ("/_test/room/<path>") of the room both join.
    zeldev::Json control(const QString &path, zeldev::Json body)
    {
        body["room"] = kRoom;
        return m_alice->control(QStringLiteral("/_test/room/") + path, body).json;
    }

    // A small camera, and every audio processing of the room options on.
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
    // A room whose failures are collected into `failures`.
    std::unique_ptr<zel::DevRoom> makeRoom(QList<zel::RoomError> *failures)
    {
        auto room = std::make_unique<zel::DevRoom>(smallCall(), m_fixture->tls());
        room->setSignalTimeoutMs(10000);
        room->setFailureHook([failures](const zel::RoomError &e) { *failures << e; });
        room->setMediaFactory(&zel::CallMediaSession::open);
        return room;
    }

    static QString sidOf(zel::DevRoom &room, zel::TrackSource source)
    {
        zel::LocalParticipant *local = room.localParticipant();
        const auto pub = local ? local->publicationBySource(source) : nullptr;
        return pub ? pub->sid() : QString();
    }
    static zel::CallMediaChannel &mediaOf(zel::DevRoom &room)
    {
        return static_cast<zel::CallMediaSession *>(room.roomMedia())->link().media();
    }
    // What the room's test output played in the last half second.
    static zel::CallMediaChannel::OutputProbe probe(zel::DevRoom &room)
    {
        if (!room.roomMedia())
            return {};
        return wait(mediaOf(room).probeOutput(500));
    }
    // Whether the room's output plays the tone (± 10 Hz) loud enough to hear.
    static bool hears(zel::DevRoom &room, double frequency)
    {
        const auto p = probe(room);
        return qAbs(p.frequency - frequency) <= 10 && p.level > 0.01;
    }
    QImage remoteFrame(zel::DevRoom &room, const QString &sid)
    {
        const qint64 texture = room.roomMedia() ? room.roomMedia()->remoteTexture(sid) : 0;
        return texture ? m_textures->frame(texture) : QImage();
    }
    static bool near(const QImage &frame, const QColor &want)
    {
        if (frame.isNull())
            return false;
        const QColor c = frame.pixelColor(frame.width() / 2, frame.height() / 2);
        return qAbs(c.red() - want.red()) < 40 && qAbs(c.green() - want.green()) < 40 &&
               qAbs(c.blue() - want.blue()) < 40;
    }

private:
    std::unique_ptr<zeldev::DevServerFixture> m_fixture;
    std::unique_ptr<zeldev::TestClient> m_alice;
    std::unique_ptr<zeldev::TestClient> m_bruno;
    std::unique_ptr<engine::ChannelBus> m_bus;
    std::unique_ptr<engine::TextureRegistrar> m_textures;
    std::unique_ptr<zel_plugins::MediaCaptureHost> m_captures;
    std::unique_ptr<zel_plugins::CallMediaHost> m_host;
};

} // namespace zeltest
