#pragma once

// The real call engine on the dev server's rooms, for end-to-end tests: user
// 1's room token from the server, the workspace "ws-acme" with the server's
// room address, and the engine's helpers on a manual clock.

#include "api/config.h"
#include "api/http/request_factory.h"
#include "api/rpc/api_config.h"
#include "api/ws/event_stream.h"
#include "core/analytics/call/call_diagnostics.h"
#include "core/callkit/engine/call_kit.h"
#include "core/callkit/room/dev_room.h"
#include "core/callkit/support/agenda_tracker.h"
#include "core/callkit/support/livekit_signal_decode_guard.h"
#include "core/callkit/transcript/caption_settings.h"
#include "models/event_msg.h"

#include "call_kit_rig.h"
#include "dev_server_fixture.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <functional>
#include <memory>

namespace zeltest {

// Points the client's own server calls at the dev server with the session
// sid, and feeds user's realtime socket into the process-wide event stream,
// as the client's own socket does. The feed lasts as long as the socket;
// none when it could not open.
inline std::unique_ptr<QWebSocket> bindClientToDevServer(zeldev::DevServerFixture &fixture,
                                                         zeldev::TestClient &user,
                                                         const QString &sid)
{
    qputenv("ZELVARO_EXTRA_CA", fixture.server().caPath().toLocal8Bit());
    zel::RequestFactory::instance().reloadTrust();
    zel::Config::setCurrentSite(fixture.site());
    zel::Config::setSessionToken(sid);
    std::unique_ptr<QWebSocket> realtime = user.openRealtime();
    if (!realtime)
        return realtime;
    QObject::connect(realtime.get(), &QWebSocket::textMessageReceived, realtime.get(),
                     [](const QString &text) {
                         const auto frame = zel::Json::parse(text.toStdString(), nullptr, false);
                         if (!frame.is_object())
                             return;
                         try {
                             zel::eventsController().add(zel::EventMsg::fromWsJson(frame));
                         } catch (...) {
                         }
                     });
    return realtime;
}

struct DevCallEngine
{
    zel::ManualClock clock;
    // The rooms' own limits and back-off: the engine's clock, or a clock of
    // their own when a test drives them apart from the engine's time.
    zel::ManualClock ownRoomClock;
    zel::ManualClock &roomClock;
    zel::CallDiagnostics diagnostics{clock, [](const QString &, const QString &) {}};
    zel::LiveKitSignalDecodeGuard guard{diagnostics};
    zel::AgendaTracker agenda{zel::eventsController(),
                              [](QString, QString) -> QCoro::Task<std::shared_ptr<zel::ZelActor>> {
                                  co_return std::shared_ptr<zel::ZelActor>();
                              }};
    QTemporaryDir prefsDir;
    QSettings prefs{prefsDir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    zel::CaptionSettings captions{&prefs};
    std::unique_ptr<zel::CallKit> kit;

    // adjust changes the engine's dependencies before the engine is made.
    DevCallEngine(zeldev::DevServerFixture &fixture, zeldev::TestClient &alice,
                  const std::function<void(zel::CallKitDeps &)> &adjust = {},
                  bool separateRoomClock = false)
        : roomClock(separateRoomClock ? ownRoomClock : clock)
    {
        clock.setWallTime(QDateTime::currentDateTime());
        QString url = fixture.site();
        url.replace(QStringLiteral("https://"), QStringLiteral("wss://"));
        url += QStringLiteral("/rtc");
        zel::CallKitDeps deps;
        const QSslConfiguration tls = fixture.tls();
        deps.roomFactory = [this, tls](const zel::RoomOptions &options) {
            return std::make_unique<zel::DevRoom>(options, tls, roomClock);
        };
        deps.roomToken = [&alice](QString workspaceId, QString actorId) -> QCoro::Task<QString> {
            const auto reply = alice.rpc(QStringLiteral("meet/token/create"),
                                         zeldev::Json{{"accId", workspaceId.toStdString()},
                                                      {"actorId", actorId.toStdString()}});
            co_return QString::fromStdString(reply.json["result"]["token"].get<std::string>());
        };
        deps.territory = [] { return QStringLiteral("DE"); };
        deps.appVersion = []() -> QCoro::Task<QString> { co_return QStringLiteral("3.4.5"); };
        deps.clock = &clock;
        deps.diagnostics = &diagnostics;
        deps.decodeGuard = &guard;
        deps.agenda = &agenda;
        deps.captionSettings = &captions;
        deps.recordError = [](const std::exception_ptr &, const zel::ZelEventParameters &) {};
        if (adjust)
            adjust(deps);
        kit = std::make_unique<zel::CallKit>(std::move(deps));
        kit->setSession(zel::CallSession{{},
                                         [url]() -> std::optional<zel::ZelSelectedWorkspace> {
                                             auto config = std::make_shared<zel::ApiConfig>();
                                             config->livekitUrl = url;
                                             return zel::ZelSelectedWorkspace::fromWorkspace(
                                                 QStringLiteral("ws-acme"), QStringLiteral("Acme"),
                                                 config, {});
                                         },
                                         [] { return qint64(1); }});
    }

    // Starts the call of the actor in "ws-acme"; true once it runs.
    bool join(const QString &actorId, const QString &title, int timeoutMs)
    {
        zel::CallOptions options;
        options.actorId = actorId;
        options.workspaceId = QStringLiteral("ws-acme");
        options.title = title;
        Outcome started;
        auto t = track(kit->startCall(options), &started);
        if (!QTest::qWaitFor([&] { return started.done; }, timeoutMs))
            return false;
        return !started.error && kit->IsActiveCall();
    }
};

} // namespace zeltest
