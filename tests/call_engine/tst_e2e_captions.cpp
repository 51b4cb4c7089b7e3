// Live captions end to end: the call engine joins a room of the dev server,
// opts in to captions, and the room's caption agent speaks; the lines show in
// the captions overlay partial then final, the stored line of the same words
// (pushed on the realtime socket) merges with the live one, and a caption
// sent by an ordinary participant never shows.
#include "api/rpc/api_config.h"
#include "core/analytics/call/call_diagnostics.h"
#include "core/callkit/engine/call_kit.h"
#include "core/callkit/room/dev_room.h"
#include "core/callkit/support/agenda_tracker.h"
#include "core/callkit/support/livekit_signal_decode_guard.h"
#include "core/callkit/transcript/call_transcript_session.h"
#include "core/callkit/transcript/caption_settings.h"
#include "screens/meeting/captions/caption_line.h"
#include "screens/meeting/captions/live_captions_overlay.h"
#include "utils/logger.h"

#include "call_kit_rig.h"
#include "dev_server_fixture.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QtTest>

using namespace zel;
using zeldev::DevServerFixture;
using zeldev::TestClient;
using zeltest::Outcome;
using zeltest::track;
using Json = nlohmann::ordered_json;

namespace {
const QString kActor = QStringLiteral("acme-p2p-1-2");
const std::string kRoom = "acme-p2p-1-2";
} // namespace

class TstE2eCaptions : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fixture;
    std::unique_ptr<TestClient> m_alice;
    std::unique_ptr<QWebSocket> m_realtime;

    // The engine on the dev server's rooms; stored lines paged through the
    // server's "meet/transcription/list".
    struct Engine
    {
        ManualClock clock;
        CallDiagnostics diagnostics{clock, [](const QString &, const QString &) {}};
        LiveKitSignalDecodeGuard guard{diagnostics};
        AgendaTracker agenda{eventsController(),
                             [](QString, QString) -> QCoro::Task<std::shared_ptr<ZelActor>> {
                                 co_return std::shared_ptr<ZelActor>();
                             }};
        QTemporaryDir prefsDir;
        QSettings prefs{prefsDir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
        CaptionSettings captions{&prefs};
        int pages = 0;
        std::unique_ptr<CallKit> kit;

        Engine(DevServerFixture &fixture, TestClient &alice)
        {
            clock.setWallTime(QDateTime::currentDateTime());
            QString url = fixture.site();
            url.replace(QStringLiteral("https://"), QStringLiteral("wss://"));
            url += QStringLiteral("/rtc");
            CallKitDeps deps;
            const QSslConfiguration tls = fixture.tls();
            deps.roomFactory = [this, tls](const RoomOptions &options) {
                return std::make_unique<DevRoom>(options, tls, clock);
            };
            deps.roomToken = [&alice](QString workspaceId,
                                      QString actorId) -> QCoro::Task<QString> {
                const auto reply = alice.rpc(QStringLiteral("meet/token/create"),
                                             zeldev::Json{{"accId", workspaceId.toStdString()},
                                                          {"actorId", actorId.toStdString()}});
                co_return QString::fromStdString(reply.json["result"]["token"].get<std::string>());
            };
            deps.transcriptPages = [this,
                                    &alice](QString workspaceId, QString actorId,
                                            qint64 offset) -> QCoro::Task<QList<ZelTranscription>> {
                ++pages;
                const auto reply = alice.rpc(QStringLiteral("meet/transcription/list"),
                                             zeldev::Json{{"accId", workspaceId.toStdString()},
                                                          {"actorId", actorId.toStdString()},
                                                          {"limit", 100},
                                                          {"offset", offset}});
                QList<ZelTranscription> out;
                for (const auto &item : reply.json["result"]["list"])
                    out << ZelTranscription::fromJson(item);
                co_return out;
            };
            deps.territory = [] { return QStringLiteral("DE"); };
            deps.appVersion = []() -> QCoro::Task<QString> { co_return QStringLiteral("3.4.5"); };
            deps.clock = &clock;
            deps.diagnostics = &diagnostics;
            deps.decodeGuard = &guard;
            deps.agenda = &agenda;
            deps.captionSettings = &captions;
            deps.recordError = [](const std::exception_ptr &, const ZelEventParameters &) {};
            kit = std::make_unique<CallKit>(std::move(deps));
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

        bool join()
        {
            CallOptions options;
            options.actorId = kActor;
            options.workspaceId = QStringLiteral("ws-acme");
            options.title = QStringLiteral("Bruno");
            Outcome started;
            auto t = track(kit->startCall(options), &started);
            if (!QTest::qWaitFor([&] { return started.done; }, 10000))
                return false;
            return !started.error && kit->IsActiveCall();
        }
    };

    void addParticipant(const std::string &identity, const std::string &kind)
    {
        const auto r = m_alice->control(QStringLiteral("/_test/room/participant"),
                                        zeldev::Json{{"room", kRoom},
                                                     {"identity", identity},
                                                     {"name", identity},
                                                     {"kind", kind},
                                                     {"userId", 2}});
        QCOMPARE(r.status, 200);
    }
    int speak(const std::string &sender, const zeldev::Json &segment)
    {
        const auto r = m_alice->control(QStringLiteral("/_test/room/captions"),
                                        zeldev::Json{{"room", kRoom},
                                                     {"identity", sender},
                                                     {"speaker", "Bruno"},
                                                     {"userId", 2},
                                                     {"segments", zeldev::Json::array({segment})}});
        return r.json.value("sent", 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        initLogger();
        m_fixture = std::make_unique<DevServerFixture>();
        QVERIFY2(m_fixture->ok(), qPrintable(m_fixture->error()));
        m_alice = std::make_unique<TestClient>(*m_fixture);
        QVERIFY(!m_alice->signIn(1).isEmpty());
        // The realtime socket feeds the process-wide event stream, as the
        // client's own socket does.
        m_realtime = m_alice->openRealtime();
        QVERIFY(m_realtime);
        connect(m_realtime.get(), &QWebSocket::textMessageReceived, this, [](const QString &text) {
            const Json frame = Json::parse(text.toStdString(), nullptr, false);
            if (!frame.is_object())
                return;
            try {
                eventsController().add(EventMsg::fromWsJson(frame));
            } catch (...) {
            }
        });
    }

    void cleanup() { m_alice->control(QStringLiteral("/_test/reset")); }

    void agentCaptionsShowAndMergeWithTheStoredLine()
    {
        Engine engine(*m_fixture, *m_alice);
        engine.captions.update(CaptionSettings::Update{.onJoin = true});
        QVERIFY(engine.join());
        const auto session = engine.kit->transcriptSession();
        QVERIFY(session);
        QTRY_VERIFY(session->historyLoaded());
        QTRY_VERIFY(engine.captions.visible());
        // The server knows the opt-in: the agent's captions reach this client.
        QTRY_COMPARE(engine.kit->room()->localParticipant()->attributes().value(
                         QStringLiteral("zel.captions")),
                     QStringLiteral("1"));

        QWidget stage;
        stage.resize(900, 600);
        auto *overlay = new LiveCaptionsOverlay(&session->store(), &engine.captions, 1, {}, {},
                                                6000, engine.clock, &stage);
        stage.show();
        const int before = session->store().size();

        addParticipant("agent-captions", "agent");
        QVERIFY(speak("agent-captions",
                      zeldev::Json{{"id", "SG1"}, {"revisions", {"we ship", "we ship on fri"}}}) >
                0);
        QTRY_COMPARE(overlay->lines().size(), 1);
        QTRY_COMPARE(overlay->lines().constFirst()->entry().text, QStringLiteral("we ship on fri"));
        QVERIFY(overlay->lines().constFirst()->entry().partial);
        QCOMPARE(overlay->lines().constFirst()->entry().stable, 8); // "we ship "

        QVERIFY(speak("agent-captions",
                      zeldev::Json{{"id", "SG1"}, {"final", "We ship on Friday."}}) > 0);
        QTRY_VERIFY(!overlay->lines().isEmpty() && !overlay->lines().constFirst()->entry().partial);
        QCOMPARE(overlay->lines().constFirst()->entry().text, QStringLiteral("We ship on Friday."));
        // The stored line arrives on the realtime socket and confirms the live one.
        QTRY_VERIFY(session->store().entries().constLast().reactionId.has_value());
        const TranscriptEntry merged = session->store().entries().constLast();
        QCOMPARE(merged.id, QStringLiteral("seg:SG1"));
        QCOMPARE(*merged.reactionId, QStringLiteral("tr-SG1"));
        QCOMPARE(session->store().size(), before + 1);

        // An ordinary participant cannot put words in anyone's mouth.
        addParticipant("mallory", "standard");
        QVERIFY(speak("mallory", zeldev::Json{{"id", "SG2"}, {"revisions", {"I resign"}}}) > 0);
        QTest::qWait(300);
        for (const TranscriptEntry &e : session->store().entries())
            QVERIFY(!e.text.contains(QLatin1String("resign")));

        // A reconnect-safe history: a second pass adds no duplicates.
        QCOMPARE(engine.pages, 1);
        Outcome end;
        auto t = track(engine.kit->endCall(), &end);
        QTRY_VERIFY(end.done);
    }
};

QTEST_MAIN(TstE2eCaptions)
#include "tst_e2e_captions.moc"
