// The call engine against the dev server's room emulation over real WSS, with
// its own time on a manual clock: a leave that hangs on the server never hangs
// the end of the call, and a microphone request made while the room
// reconnects after a dropped socket is applied once it is back.
#include "api/api_failure.h"
#include "api/rpc/api_config.h"
#include "core/analytics/call/call_diagnostics.h"
#include "core/analytics/call/call_telemetry_session.h"
#include "core/callkit/engine/call_kit.h"
#include "core/callkit/room/dev_room.h"
#include "core/callkit/support/agenda_tracker.h"
#include "core/callkit/support/livekit_signal_decode_guard.h"
#include "utils/logger.h"

#include "call_kit_rig.h"
#include "dev_server_fixture.h"

#include <QtTest>

using namespace zel;
using zeldev::DevServerFixture;
using zeldev::TestClient;
using zeltest::LogRecorder;
using zeltest::Outcome;
using zeltest::track;
using Json = nlohmann::ordered_json;

namespace {
// The actor id doubles as the room name in the control commands below. roomState() spells the same
// id out as a literal, so the two have to change together.
const QString kActor = QStringLiteral("acme-p2p-1-2");

} // namespace

// The server and the signed-in client are shared by the tests, while each test builds its own
// Engine and so starts with fresh clocks, diagnostics and recorded errors. Time limits are tested
// by moving the engine's manual clock; waits for the server run on real time through the QTRY
// macros.
class TstE2eCallTeardown : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fixture;
    std::unique_ptr<TestClient> m_alice;

    // An engine of its own: rooms of the dev server on a manual clock, the
    // server's room token for user 1. The rooms keep their own time (their
    // keep-alive and request limits), so that the engine's clock holds the
    // engine's limits only.
    struct Engine
    {
        // Declaration order matters in this struct: diagnostics takes the clock, guard takes
        // diagnostics, and the kit gets plain pointers to all of them. The kit is declared last,
        // so it is destroyed first, while what it points to still exists.
        ManualClock clock;
        // No test here advances this clock, so a room's own limits cannot run out in the middle of
        // a test and nextDue() on the engine's clock is not disturbed by them.
        ManualClock roomClock;
        CallDiagnostics diagnostics{clock, [](const QString &, const QString &) {}};
        LiveKitSignalDecodeGuard guard{diagnostics};
        AgendaTracker agenda{eventsController(),
                             [](QString, QString) -> QCoro::Task<std::shared_ptr<ZelActor>> {
                                 // The agenda finds no actor: the lookup finishes at once with a
                                 // null pointer.
                                 co_return std::shared_ptr<ZelActor>();
                             }};
        // What the kit reports through recordError, in order: the error's text and the keys sent
        // with it. The teardown test counts these to prove that a hung leave is reported once.
        QList<std::pair<QString, ZelEventParameters>> recorded;
        std::unique_ptr<CallKit> kit;

        Engine(DevServerFixture &fixture, TestClient &alice)
        {
            QString url = fixture.site();
            url.replace(QStringLiteral("https://"), QStringLiteral("wss://"));
            url += QStringLiteral("/rtc");
            CallKitDeps deps;
            const QSslConfiguration tls = fixture.tls();
            // The factory runs after this constructor has returned, so the TLS configuration is
            // captured by value; the room clock is reached through this.
            deps.roomFactory = [this, tls](const RoomOptions &options) {
                return std::make_unique<DevRoom>(options, tls, roomClock);
            };
            // The request is made with the test client's blocking call, so the coroutine has its
            // answer without suspending. The client is captured by reference and must outlive the
            // engine.
            deps.roomToken = [&alice](QString workspaceId,
                                      QString actorId) -> QCoro::Task<QString> {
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
            deps.recordError = [this](const std::exception_ptr &error,
                                      const ZelEventParameters &keys) {
                recorded.append({errorText(error), keys});
            };
            kit = std::make_unique<CallKit>(std::move(deps));
            // The session answers as user 1, the same user initTestCase() signs in. The workspace
            // is built anew on each call, with the wss address derived above as its room server.
            kit->setSession(CallSession{{},
                                        [url]() -> std::optional<ZelSelectedWorkspace> {
                                            auto config = std::make_shared<ApiConfig>();
                                            config->livekitUrl = url;
                                            return ZelSelectedWorkspace::fromWorkspace(
                                                QStringLiteral("ws-acme"), QStringLiteral("Acme"),
                                                config, {});
                                        },
                                        [] { return qint64(1); }});
        }

        // Joins the one-to-one chat's meeting; true once connected.
        bool join(bool microphoneOn)
        {
            CallOptions options;
            options.actorId = kActor;
            options.workspaceId = QStringLiteral("ws-acme");
            options.title = QStringLiteral("Bruno");
            options.microphoneOn = microphoneOn;
            Outcome started;
            auto t = track(kit->startCall(options), &started);
            // The wait spins the event loop for up to 10 s of real time; neither manual clock
            // moves meanwhile. A timeout, an error from startCall and a call that is not active
            // all come out as false.
            if (!QTest::qWaitFor([&] { return started.done; }, 10000))
                return false;
            return !started.error && kit->IsActiveCall();
        }
    };

    Json roomState()
    {
        return m_alice
            ->control(QStringLiteral("/_test/room/state"), zeldev::Json{{"room", "acme-p2p-1-2"}})
            .json;
    }

    // The client's microphone track on the server, or null.
    Json serverMicrophone(const QString &identity)
    {
        // Finds the participant by identity, then its first track whose source is the microphone.
        // Without a match the result is JSON null, on which value() would throw, so callers test
        // is_object() first.
        const Json state = roomState();
        for (const Json &member : state.value("participants", Json::array())) {
            if (member.value("identity", "") != identity.toStdString())
                continue;
            for (const Json &track : member.value("tracks", Json::array()))
                if (track.value("source", "") == "microphone")
                    return track;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        initLogger();
        m_fixture = std::make_unique<DevServerFixture>();
        QVERIFY2(m_fixture->ok(), qPrintable(m_fixture->error()));
        m_alice = std::make_unique<TestClient>(*m_fixture);
        m_alice->signIn(1);
    }

    void cleanup() { m_alice->control(QStringLiteral("/_test/reset")); }

    void leaveHangingOnTheServerEndsAfterTheLimit_data()
    {
        QTest::addColumn<bool>("queriesHang");
        QTest::addColumn<QString>("subscriberWord");
        // The second column is the word expected under lk_subscriber_pc in the error report: the
        // probe still gets its answer when the leave alone hangs, and gives up when its queries
        // hang as well.
        QTest::newRow("leave hangs") << false << "connected";
        QTest::newRow("leave and transport queries hang") << true << "timeout";
    }
    void leaveHangingOnTheServerEndsAfterTheLimit()
    {
        QFETCH(bool, queriesHang);
        QFETCH(QString, subscriberWord);
        Engine engine(*m_fixture, *m_alice);
        LogRecorder log;
        int screensTold = 0;
        QVERIFY(engine.join(false));
        // The hook is set on the running call's options, after the join, so it counts just the end
        // of this call.
        engine.kit->options().onCallEnded = [&screensTold] { ++screensTold; };
        // A guarded pointer, so that the test can tell at the end whether the room object still
        // exists before it reads its state.
        QPointer<Room> room = engine.kit->room();
        const QString identity = room->localParticipant()->identity();
        QVERIFY(!roomState().dump().empty());
        m_alice->control(QStringLiteral("/_test/room/fault"),
                         zeldev::Json{{"room", kActor.toStdString()},
                                      {"identity", identity.toStdString()},
                                      {"op", "leave"},
                                      {"mode", "hang"}});
        if (queriesHang)
            m_alice->control(QStringLiteral("/_test/room/fault"),
                             zeldev::Json{{"room", kActor.toStdString()},
                                          {"identity", identity.toStdString()},
                                          {"op", "transportState"},
                                          {"mode", "hang"}});
        // The engine's clock stands still unless the test advances it, so every limit can be
        // checked as an exact due time counted from here.
        const qint64 startMs = engine.clock.monotonicMs();
        Outcome end;
        auto t = track(engine.kit->endCall(), &end);
        qint64 leaveSentMs = startMs;
        if (queriesHang) {
            // The transport probe is waited for 300 ms at most.
            QTRY_VERIFY_WITH_TIMEOUT(engine.clock.nextDue() == startMs + 300, 10000);
            engine.clock.advance(300);
            // With queries hanging and the start at 0, the probe wait ends at 300 and the leave
            // goes out then, so its limit falls at 5300. The query's own limit, counted from 0,
            // falls at 1000. Those are the two pending timers.
            leaveSentMs += 300;
            // Each query is given 1 s (the subscriber's: the client publishes
            // nothing); the leave's limit runs meanwhile.
            QTRY_COMPARE_WITH_TIMEOUT(engine.clock.pendingTimers(), 2, 10000);
            QCOMPARE(engine.clock.nextDue(), startMs + 1000);
            // Moves from 300 to 1000, where the hung query gives up. The next timer due must then
            // be the leave's, at 5300.
            engine.clock.advance(700);
        }
        // The leave is sent and waits on the engine's 5 s limit.
        QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("[endCall] fromPushKit=false")) == 1 &&
                                     engine.clock.nextDue() == leaveSentMs + 5000,
                                 10000);
        // The hook has already run although endCall() is still waiting: the screens are told
        // before the teardown finishes.
        QCOMPARE(screensTold, 1);
        QVERIFY(!end.done);
        QCOMPARE(room->connectionState(), RoomConnectionState::Connected);
        // The server still holds the client in the room: the leave hangs.
        QVERIFY(roomState().dump().find(identity.toStdString()) != std::string::npos);
        // Goes exactly to the leave's limit: 5000 ms on in the first row, 4300 ms (1000 to 5300)
        // in the second.
        engine.clock.advance(leaveSentMs + 5000 - engine.clock.monotonicMs());
        QTRY_VERIFY_WITH_TIMEOUT(end.done, 5000);
        QVERIFY(!end.error);
        QCOMPARE(log.count(QStringLiteral("[endCall] LiveKit teardown disconnect_timeout: ")), 1);
        QCOMPARE(log.count(QStringLiteral("[endCall] LiveKit teardown timedOut")), 1);
        QCOMPARE(engine.recorded.size(), 1);
        // Reads the last key of the report, so this check depends on the order in which the keys
        // are added.
        QCOMPARE(engine.recorded[0].second.last().second,
                 ZelEventValue(QStringLiteral("local_end")));
        // The report carries the probe's words of that moment.
        bool worded = false;
        // The keys are a list of pairs, not a map, so the probe's word is looked for by name.
        for (const auto &[key, value] : engine.recorded[0].second)
            worded = worded || (key == QLatin1String("lk_subscriber_pc") &&
                                value == ZelEventValue(subscriberWord));
        QVERIFY(worded);
        // Disposed: the room is closed, the hung leave ended with it (only logged).
        QVERIFY(room);
        // The room was cut off from this side, since the server did not answer the leave.
        QCOMPARE(room->connectionState(), RoomConnectionState::Disconnected);
        QCOMPARE(log.count(QStringLiteral("[endCall] LiveKit teardown disconnect_late_failure: ")),
                 1);
        // Still one report: the leave's late failure must not add a second.
        QCOMPARE(engine.recorded.size(), 1);
        bool ended = false;
        for (const auto &entry : engine.diagnostics.snapshot())
            ended = ended || entry.value("event", "") == "call_ended";
        QVERIFY(ended);
    }

    void microphoneRequestDuringReconnectIsAppliedAfter()
    {
        Engine engine(*m_fixture, *m_alice);
        LogRecorder log;
        QVERIFY(engine.join(false));
        Room *room = engine.kit->room();
        const QString identity = room->localParticipant()->identity();
        QVERIFY(!room->localParticipant()->isMicrophoneEnabled());
        const auto telemetry = engine.kit->telemetry();
        // The user turns the microphone on the moment the room starts to reconnect.
        Outcome request;
        // Keeps the task alive after the slot returns, and doubles as the guard that lets the
        // request be made just once, on the first reconnecting state.
        std::optional<QCoro::Task<>> asked;
        QStringList states;
        connect(room, &Room::stateChanged, this, [&](RoomConnectionState state) {
            states << roomConnectionStateName(state);
            if (state == RoomConnectionState::Reconnecting && !asked)
                asked.emplace(track(engine.kit->setMicrophoneEnabledFixIOS(true), &request));
        });
        m_alice->control(
            QStringLiteral("/_test/room/drop"),
            zeldev::Json{{"room", kActor.toStdString()}, {"identity", identity.toStdString()}});
        QTRY_VERIFY_WITH_TIMEOUT(states.contains(QStringLiteral("reconnecting")), 5000);
        // Asked while reconnecting: deferred until the room is back.
        QVERIFY(request.done);
        // The deferred request has finished without an error already, so its outcome says nothing
        // about the microphone; that is checked on the room below.
        QVERIFY(!request.error);
        bool deferred = false;
        for (const auto &entry : engine.diagnostics.snapshot())
            deferred = deferred || (entry.value("event", "") == "mic_toggle_deferred" &&
                                    entry.value("reason", "") == "room_reconnecting" &&
                                    entry.value("target", false));
        QVERIFY2(deferred, qPrintable(engine.diagnostics.snapshotJson()));
        // endsWith() on a list compares its last element, so this waits for the latest state to be
        // connected, not for a text ending.
        QTRY_VERIFY_WITH_TIMEOUT(states.endsWith(QStringLiteral("connected")), 10000);
        QCOMPARE(telemetry->reconnectCount(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(
            room->localParticipant() && room->localParticipant()->isMicrophoneEnabled(), 10000);
        // The server's view is checked too. A missing muted field counts as muted, so an
        // incomplete answer cannot pass.
        QTRY_VERIFY_WITH_TIMEOUT(serverMicrophone(identity).is_object() &&
                                     !serverMicrophone(identity).value("muted", true),
                                 10000);
        QCOMPARE(log.count(QStringLiteral("Failed to set microphone enabled=")), 0);
        Outcome end;
        auto t = track(engine.kit->endCall(), &end);
        QTRY_VERIFY_WITH_TIMEOUT(end.done, 10000);
    }
};

QTEST_MAIN(TstE2eCallTeardown)
#include "tst_e2e_call_teardown.moc"
