// The video stage end to end: the call engine joins a room of the dev server
// where five scripted participants are (one sharing its screen, one speaking,
// one phone line, one agent, one on a poor connection); the stage shows each
// as a tile in agenda order and the sharer in spotlight, and its pictures are
// saved for a look (grid, spotlight, a participant's info sheet).
#include "core/callkit/engine/call_kit.h"
#include "core/callkit/room/dev_room.h"
#include "screens/meeting/stage/call_stage.h"
#include "screens/meeting/video/adaptive_call_grid.h"
#include "screens/meeting/video/call_name_plate.h"
#include "screens/meeting/video/call_participant.h"
#include "screens/meeting/video/call_tile.h"
#include "screens/meeting/video/call_widget.h"
#include "screens/meeting/video/video_track_widget.h"
#include "utils/logger.h"

#include "call_kit_rig.h"
#include "dev_call_engine.h"
#include "dev_server_fixture.h"

#include "screenshot_path.h"

#include <QDir>
#include <QtTest>

using namespace zel;
using zeldev::DevServerFixture;
using zeldev::TestClient;
using zeltest::Outcome;
using zeltest::track;

namespace {

const QString kActor = QStringLiteral("acme-group-design");
const std::string kRoom = "acme-group-design";
constexpr int kFlowMs = 20000;

QString key(const QString &identity)
{
    return QStringLiteral("CallParticipant_") + identity;
}

using zeltest::shotPath;

} // namespace

class TstE2eCallStage : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fixture;
    std::unique_ptr<TestClient> m_alice;

    // The engine on the dev server's rooms, with no stored transcript.
    struct Engine : zeltest::DevCallEngine
    {
        Engine(DevServerFixture &fixture, TestClient &alice)
            : DevCallEngine(fixture, alice, [](CallKitDeps &deps) {
                  deps.transcriptPages = [](QString, QString,
                                            qint64) -> QCoro::Task<QList<ZelTranscription>> {
                      co_return QList<ZelTranscription>{};
                  };
              })
        {
        }
        bool join() { return DevCallEngine::join(kActor, QStringLiteral("Design"), kFlowMs); }
    };

    void addParticipant(const std::string &identity, const std::string &name,
                        const std::string &kind, qint64 userId, const zeldev::Json &tracks,
                        bool speaking = false)
    {
        zeldev::Json body{{"room", kRoom},    {"identity", identity},
                          {"name", name},     {"kind", kind},
                          {"userId", userId}, {"attributes", {{"userId", std::to_string(userId)}}},
                          {"tracks", tracks}, {"speaking", speaking}};
        if (kind == "agent")
            body["agent"] = "silent";
        const auto r = m_alice->control(QStringLiteral("/_test/room/participant"), body);
        QCOMPARE(r.status, 200);
    }

private Q_SLOTS:
    void initTestCase()
    {
        initLogger();
        m_fixture = std::make_unique<DevServerFixture>();
        QVERIFY2(m_fixture->ok(), qPrintable(m_fixture->error()));
        m_alice = std::make_unique<TestClient>(*m_fixture);
        QVERIFY(!m_alice->signIn(1).isEmpty());
    }

    void cleanup() { m_alice->control(QStringLiteral("/_test/reset")); }

    void scriptedParticipantsOnTheStage()
    {
        Engine engine(*m_fixture, *m_alice);
        QVERIFY(engine.join());
        Room *room = engine.kit->room();
        const QString me = room->localParticipant()->identity();

        QWidget window;
        window.setObjectName(QStringLiteral("stageWindow"));
        window.resize(1280, 720);
        // The meeting screen's dark page behind the stage.
        QPalette page = window.palette();
        page.setColor(QPalette::Window, CallStage::background().q());
        window.setPalette(page);
        window.setAutoFillBackground(true);
        auto *stage = new CallWidget(*engine.kit, engine.clock, &window);
        stage->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(stage->keys(), QStringList{key(me)});

        using J = zeldev::Json;
        addParticipant("12#desktop", "Chiara Rossi", "standard", 12,
                       J::array({J{{"source", "camera"}}, J{{"source", "microphone"}},
                                 J{{"source", "screenShare"}}}));
        addParticipant("13#desktop", "Bruno Keller", "standard", 13,
                       J::array({J{{"source", "microphone"}}}), true);
        addParticipant("sip-4917", "+49 171 555 0101", "sip", 14,
                       J::array({J{{"source", "microphone"}}}));
        addParticipant("agent-notes", "Notes agent", "agent", 15, J::array());
        addParticipant("16#desktop", "Farid Haddad", "standard", 16,
                       J::array({J{{"source", "camera"}, {"muted", true}}}));
        QCOMPARE(m_alice
                     ->control(QStringLiteral("/_test/room/quality"),
                               J{{"room", kRoom}, {"identity", "16#desktop"}, {"quality", "poor"}})
                     .status,
                 200);

        // The sharer's screen takes the spotlight as it is published.
        QTRY_VERIFY_WITH_TIMEOUT(stage->spotlightTile(), kFlowMs);
        QCOMPARE(engine.kit->selectedParticipant().identity, QStringLiteral("12#desktop"));
        CallParticipant *spot = stage->spotlightTile();
        QVERIFY(spot->options().screenShare);
        QCOMPARE(spot->namePlate()->shownTitle(), QStringLiteral("Chiara Rossi is presenting"));
        QVERIFY(spot->video()->hasVideo());
        QVERIFY(spot->tile()->action());
        QVERIFY(stage->grab().save(shotPath(QStringLiteral("call_stage_spotlight.png"))));

        // Leaving spotlight: every participant in the grid, the user first,
        // then video, audio and the rest, the share right after its camera.
        QTest::mouseClick(spot->tile()->action(), Qt::LeftButton);
        QTRY_VERIFY(!stage->spotlightTile());
        const QStringList grid{key(me),           key("12#desktop"), key("12#desktop") + "_sharing",
                               key("13#desktop"), key("sip-4917"),   key("agent-notes"),
                               key("16#desktop")};
        QTRY_COMPARE_WITH_TIMEOUT(stage->keys(), grid, kFlowMs);
        QVERIFY(stage->adaptiveGrid());
        QVERIFY(!stage->adaptiveGrid()->currentLayout().scrolling);
        QCOMPARE(stage->adaptiveGrid()->currentLayout().rects.size(), 7);
        // Bruno speaks: the blue frame and the level bars.
        QTRY_VERIFY_WITH_TIMEOUT(stage->tile(key("13#desktop"))->tile()->highlight(), kFlowMs);
        // (His microphone may be published a moment after he joined speaking.)
        QTRY_VERIFY_WITH_TIMEOUT(stage->tile(key("13#desktop"))->namePlate()->showsLevel(),
                                 kFlowMs);
        // Farid's camera is muted: his initials; his connection is poor.
        CallParticipant *farid = stage->tile(key("16#desktop"));
        QVERIFY(!farid->video()->hasVideo());
        QTRY_VERIFY_WITH_TIMEOUT(farid->namePlate()->showsQuality(), kFlowMs);
        QVERIFY(stage->tile(key("12#desktop"))->video()->hasVideo());
        QVERIFY(stage->tile(key(me))->options().local);
        QCOMPARE(stage->tile(key(me))->namePlate()->shownTitle(),
                 room->localParticipant()->name() + QStringLiteral(" (you)"));

        // The agenda puts the phone line first and the agent second.
        engine.agenda.apply(AgendaOrder::fromPairs({{14, 1}, {15, 2}}));
        QTRY_COMPARE(stage->keys().mid(0, 3),
                     (QStringList{key("sip-4917"), key("agent-notes"), key(me)}));
        QVERIFY(stage->tile(key("sip-4917"))->tile()->badge());
        engine.clock.advance(250); // the speaking frame's 200 ms
        const QImage gridShot = window.grab().toImage();
        QVERIFY(gridShot.save(shotPath(QStringLiteral("call_stage_grid.png"))));
        // The page shows between and below the tiles: the grid draws no ground.
        QCOMPARE(gridShot.pixelColor(640, 705), CallStage::background().q());
        // Bruno's frame is the accent blue.
        const QRect bruno = stage->tile(key("13#desktop"))->geometry();
        const QPoint edge =
            stage->tile(key("13#desktop"))->mapTo(&window, QPoint(bruno.width() / 2, 1));
        QCOMPARE(gridShot.pixelColor(edge), CallStage::accent().solid.q());

        // Farid's name plate opens the participant info sheet over the window.
        CallNamePlate *plate = stage->tile(key("16#desktop"))->namePlate();
        QVERIFY(plate->tappable());
        QTest::mouseClick(plate, Qt::LeftButton, {}, QPoint(10, plate->height() - 10));
        QTest::qWait(300); // the sheet's opening, which no signal announces
        QVERIFY(window.grab().save(shotPath(QStringLiteral("call_stage_info_sheet.png"))));

        // The full-screen action of Bruno's tile puts him in spotlight.
        QTest::mouseClick(stage->tile(key("13#desktop"))->tile()->action(), Qt::LeftButton);
        QTRY_VERIFY(stage->spotlightTile());
        QCOMPARE(stage->spotlightTile()->participant()->identity(), QStringLiteral("13#desktop"));
        QVERIFY(stage->grab().save(shotPath(QStringLiteral("call_stage_spotlight_speaker.png"))));

        Outcome ended;
        auto t = track(engine.kit->endCall(), &ended);
        QTRY_VERIFY_WITH_TIMEOUT(ended.done, kFlowMs);
    }
};

QTEST_MAIN(TstE2eCallStage)
#include "tst_e2e_call_stage.moc"
