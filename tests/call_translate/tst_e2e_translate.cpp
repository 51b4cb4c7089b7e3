// Live translation and the voice assistant end to end: the call engine joins
// a room of the dev server where the main agent translates the speaking
// participants. Turning German on makes the agent publish translated tracks;
// the client hears them in place of the speakers' microphones, as the server
// sees the client's subscriptions, and stopping brings the microphones back.
// A standard participant that publishes a track named like a translation of
// somebody changes nothing for that somebody. While the translations carry
// sound, their speakers are marked as speaking.
#include "core/callkit/engine/call_kit.h"
#include "screens/meeting/controls/button_more.h"
#include "screens/meeting/video/buttons_bar.h"
#include "screens/meeting/video/call_widget.h"
#include "utils/logger.h"
#include "widgets/sheets/bottom_action_sheet.h"
#include "widgets/sheets/menu_item.h"
#include "widgets/zel_modal_sheet.h"

#include "call_kit_rig.h"
#include "dev_call_engine.h"
#include "dev_server_fixture.h"

#include <QtTest>

using namespace zel;
using zeldev::DevServerFixture;
using zeldev::TestClient;
using zeltest::Outcome;
using zeltest::track;
using Json = nlohmann::ordered_json;

namespace {
// The room in two string types: QString for joining, std::string for the JSON bodies. Both must
// hold the same text. If they differed, the client would be missing from the state the helpers
// read, and serverDelivers would then answer true for every track.
const QString kActor = QStringLiteral("acme-p2p-1-2");
const std::string kRoom = "acme-p2p-1-2";
} // namespace

// One server and one signed-in client serve all the tests. Each test fills the room through the
// control requests, joins it with its own engine, and then compares two views: the server's, read
// by roomState and its helpers, and the client's, read by clientHears. Changes travel
// asynchronously between the two, so checks that depend on them poll with qWaitFor.
class TstE2eTranslate : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fixture;
    // Built from the fixture, so it is declared after it and destroyed before it.
    std::unique_ptr<TestClient> m_alice;

    // Adds one scripted participant to the test's room. A failed check marks the test as failed
    // but by default returns only from this helper, so the calling test runs on. The server's
    // answer is printed as the failure message.
    void addParticipant(const Json &body)
    {
        Json b = body;
        // Set last, so it replaces a room given in the body.
        b["room"] = kRoom;
        const auto r = m_alice->control(QStringLiteral("/_test/room/participant"), b);
        QVERIFY2(r.status == 200, r.body.constData());
    }

    // Asks the server afresh on each call. Predicates passed to qWaitFor depend on this to see a
    // change, so the result must not be kept between polls.
    Json roomState()
    {
        return m_alice->control(QStringLiteral("/_test/room/state"), Json{{"room", kRoom}}).json;
    }

    // Finds one participant in a state snapshot. An unknown identity gives an empty object and not
    // a null value, because value() with a default works on an object but throws on null.
    static Json member(const Json &state, const QString &identity)
    {
        for (const Json &m : state.value("participants", Json::array()))
            if (m.value("identity", "") == identity.toStdString())
                return m;
        return Json::object();
    }

    // The sids of identity's tracks whose name satisfies the test.
    QStringList sidsOf(const QString &identity, const std::function<bool(const QString &)> &named)
    {
        QStringList out;
        // value() returns a copy, which the loop keeps alive. A reference into member's temporary
        // result, as from at(), could dangle here.
        for (const Json &t : member(roomState(), identity).value("tracks", Json::array()))
            if (named(QString::fromStdString(t.value("name", ""))))
                out << QString::fromStdString(t.value("sid", ""));
        return out;
    }
    // Picks the first track by its source and ignores its name, so it also finds M's track that is
    // named like a translation. Empty when the participant or such a track is absent.
    QString microphoneOf(const QString &identity)
    {
        for (const Json &t : member(roomState(), identity).value("tracks", Json::array()))
            if (t.value("source", "") == "microphone")
                return QString::fromStdString(t.value("sid", ""));
        return {};
    }

    // Whether the server delivers that track to the client (not unsubscribed).
    bool serverDelivers(const QString &client, const QString &sid)
    {
        // Delivery is judged by absence from the client's unsubscribed list. An unknown client or
        // sid therefore counts as delivered, so a true result doesn't show by itself that the
        // track exists.
        const Json unsub = member(roomState(), client).value("unsubscribed", Json::array());
        for (const Json &s : unsub)
            if (s.get<std::string>() == sid.toStdString())
                return false;
        return true;
    }

    // The client's own view of a remote publication.
    static bool clientHears(CallKit &kit, const QString &identity, const QString &sid)
    {
        // No room, no such participant and no such publication all count as not heard, so this can
        // be polled before the publication has arrived.
        Room *room = kit.room();
        Participant *p = room ? room->remoteParticipant(identity) : nullptr;
        const auto pub = p ? p->publication(sid) : nullptr;
        return pub && pub->isSubscribed();
    }

    // Runs the event loop until the task finishes, for at most 10 seconds, and fails the test if
    // it ended with an error. Operations that report a failure only through their state or the log
    // still pass here.
    void runToEnd(QCoro::Task<> task)
    {
        Outcome done;
        auto t = track(std::move(task), &done);
        QVERIFY(QTest::qWaitFor([&] { return done.done; }, 10000));
        QVERIFY(!done.error);
    }

private Q_SLOTS:
    void initTestCase()
    {
        initLogger();
        // The server must be up before the client is made. If this check fails, Qt Test skips the
        // test functions, so they can rely on m_alice being set.
        m_fixture = std::make_unique<DevServerFixture>();
        QVERIFY2(m_fixture->ok(), qPrintable(m_fixture->error()));
        m_alice = std::make_unique<TestClient>(*m_fixture);
        m_alice->signIn(1);
    }

    // Runs after each test function, failed ones included. The tests reuse the same room and
    // identities such as P and agent-main-1, so leftovers would leak into the next one.
    void cleanup() { m_alice->control(QStringLiteral("/_test/reset")); }

    // P and Q are the speakers to be replaced; R and M are controls whose audio must stay
    // untouched from start to stop. The order matters: M's track is already heard before
    // translation starts, and the speaking checks need the translated tracks to be subscribed
    // first.
    void germanReplacesTheSpeakersMicrophones()
    {
        // Two speakers, a quiet participant R, and the main agent.
        addParticipant({{"identity", "P"},
                        {"speaking", true},
                        {"tracks", Json::array({{{"source", "microphone"}}})}});
        addParticipant({{"identity", "Q"},
                        {"speaking", true},
                        {"tracks", Json::array({{{"source", "microphone"}}})}});
        // Without the speaking flag the agent makes no translation for R, so R's microphone has
        // nothing to give way to.
        addParticipant({{"identity", "R"}, {"tracks", Json::array({{{"source", "microphone"}}})}});
        addParticipant({{"identity", "agent-main-1"}, {"kind", "agent"}, {"agent", "main"}});

        zeltest::DevCallEngine engine(*m_fixture, *m_alice);
        QVERIFY(engine.join(kActor, QStringLiteral("Bruno"), 10000));
        CallKit &kit = *engine.kit;
        const QString me = kit.room()->localParticipant()->identity();
        const QString pMic = microphoneOf(QStringLiteral("P"));
        const QString qMic = microphoneOf(QStringLiteral("Q"));
        const QString rMic = microphoneOf(QStringLiteral("R"));
        QVERIFY(!pMic.isEmpty() && !qMic.isEmpty() && !rMic.isEmpty());
        // Waits for the first subscriptions to settle, so that later checks on R compare against a
        // track that was really heard.
        QVERIFY(QTest::qWaitFor([&] { return clientHears(kit, QStringLiteral("R"), rMic); }, 5000));

        // A standard participant publishes a microphone named like a German
        // translation of R, who speaks no translation of their own.
        addParticipant({{"identity", "M"},
                        {"tracks", Json::array({{{"source", "microphone"},
                                                 {"name", "agent|translate|R|9|de"}}})}});
        const QString lookAlike = microphoneOf(QStringLiteral("M"));
        QVERIFY(QTest::qWaitFor([&] { return clientHears(kit, QStringLiteral("M"), lookAlike); },
                                5000));

        // Attached before the start so that it counts each signal sent during it. The whole start
        // must announce itself exactly once.
        QSignalSpy changed(&kit.translate(), &TranslateController::changed);
        runToEnd(kit.translate().start(QStringLiteral("de")));
        QCOMPARE(kit.translate().language(), QStringLiteral("de"));
        QCOMPARE(changed.count(), 1);

        // Builds a name test for one speaker. The separator after the identity keeps P from
        // matching a longer identity: "agent|translate|P|9|de" passes for P,
        // "agent|translate|PX|9|de" does not. M's "agent|translate|R|9|de" would pass for R, which
        // is why sidsOf is always asked about the agent's own tracks. The speaker is captured by
        // value because the inner lambda outlives the call.
        const auto germanOf = [](const QString &who) {
            return [who](const QString &name) {
                return name.startsWith(QStringLiteral("agent|translate|") + who +
                                       QLatin1Char('|')) &&
                       name.endsWith(QLatin1String("|de"));
            };
        };
        // Read once without polling: the agent's tracks must already be on the server when start
        // finishes.
        const QStringList pGerman = sidsOf(QStringLiteral("agent-main-1"), germanOf("P"));
        const QStringList qGerman = sidsOf(QStringLiteral("agent-main-1"), germanOf("Q"));
        QCOMPARE(pGerman.size(), 1);
        QCOMPARE(qGerman.size(), 1);
        // No translation of R (not speaking) and none of the client itself.
        QVERIFY(sidsOf(QStringLiteral("agent-main-1"), germanOf("R")).isEmpty());

        // The server stops sending the speakers' microphones and sends their
        // translations; R's microphone and M's look-alike track still arrive.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // All four conditions must hold in the same poll, since the subscription changes
                // reach the server one by one and after start has finished.
                return !serverDelivers(me, pMic) && !serverDelivers(me, qMic) &&
                       serverDelivers(me, pGerman[0]) && serverDelivers(me, qGerman[0]);
            },
            10000));
        // Checked only after the wait above, when the switch has taken effect; earlier, an
        // untouched control would prove nothing.
        QVERIFY(serverDelivers(me, rMic));
        QVERIFY(serverDelivers(me, lookAlike));
        QVERIFY(clientHears(kit, QStringLiteral("agent-main-1"), pGerman[0]));
        QVERIFY(clientHears(kit, QStringLiteral("agent-main-1"), qGerman[0]));
        QVERIFY(!clientHears(kit, QStringLiteral("P"), pMic));
        QVERIFY(clientHears(kit, QStringLiteral("R"), rMic));
        QVERIFY(clientHears(kit, QStringLiteral("M"), lookAlike));

        // Speaking detection follows the translated audio: the agent's tracks
        // carry sound, so both speakers are marked after a poll...
        const auto marked = [&kit] { return kit.speaking().speakingIdentities(); };
        // One probe for each translated speaker. Nobody is marked yet because the engine's clock
        // moves only when the test advances it.
        QCOMPARE(kit.speaking().probeCount(), 2);
        QVERIFY(marked().isEmpty());
        // One step makes the poll due. The wait after it only runs the event loop until the result
        // arrives.
        engine.clock.advance(250);
        QVERIFY(QTest::qWaitFor(
            [&] {
                return marked().contains(QStringLiteral("P")) &&
                       marked().contains(QStringLiteral("Q"));
            },
            5000));
        // ... and cleared once the translations fall silent.
        const auto frozen = m_alice->control(
            QStringLiteral("/_test/room/stats/freeze"),
            Json{{"room", kRoom}, {"identity", "agent-main-1"}, {"source", "microphone"}});
        // Checked at once, so that a refused freeze shows up here and not as a time-out in the
        // wait below.
        QCOMPARE(frozen.status, 200);
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Advancing inside the predicate moves the clock a little on each evaluation, so
                // the test needs no fixed number of polls before the marks clear.
                engine.clock.advance(50);
                return marked().isEmpty();
            },
            10000));

        // The voice assistant of the same agent.
        runToEnd(kit.voiceAi().start());
        // The assistant is switched on and off while translation is still active, so the two share
        // the agent without either start or stop failing.
        QVERIFY(kit.voiceAi().isOn());
        runToEnd(kit.voiceAi().stop());
        QVERIFY(!kit.voiceAi().isOn());

        // Stopping: the agent withdraws its tracks, the microphones come back.
        runToEnd(kit.translate().stop());
        QVERIFY(!kit.translate().isActive());
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Both views are needed: the server must send the microphones again and the client
                // must have subscribed to them.
                return serverDelivers(me, pMic) && serverDelivers(me, qMic) &&
                       clientHears(kit, QStringLiteral("P"), pMic) &&
                       clientHears(kit, QStringLiteral("Q"), qMic);
            },
            10000));
        QVERIFY(sidsOf(QStringLiteral("agent-main-1"), germanOf("P")).isEmpty());
        // With no translated tracks left, no probe may remain.
        QCOMPARE(kit.speaking().probeCount(), 0);
        QVERIFY(serverDelivers(me, rMic));
        QVERIFY(serverDelivers(me, lookAlike));

        runToEnd(kit.endCall());
    }

    // The same through the control bar's more menu: "Translate", then
    // "German"; the next opening offers "Stop translation".
    void germanFromTheMoreMenu()
    {
        addParticipant({{"identity", "P"},
                        {"speaking", true},
                        {"tracks", Json::array({{{"source", "microphone"}}})}});
        addParticipant({{"identity", "agent-main-1"}, {"kind", "agent"}, {"agent", "main"}});
        zeltest::DevCallEngine engine(*m_fixture, *m_alice);
        QVERIFY(engine.join(kActor, QStringLiteral("Bruno"), 10000));
        CallKit &kit = *engine.kit;
        const QString me = kit.room()->localParticipant()->identity();
        const QString pMic = microphoneOf(QStringLiteral("P"));
        // P must be heard first, so that the later loss of the microphone is a real change.
        QVERIFY(QTest::qWaitFor([&] { return clientHears(kit, QStringLiteral("P"), pMic); }, 5000));

        QWidget window;
        // Declared after the engine, so the window and its child widget are destroyed before the
        // kit and clock they refer to.
        window.resize(1280, 720);
        auto *stage = new CallWidget(kit, engine.clock, &window);
        stage->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ButtonsBar *bar = stage->buttonsBar();
        QVERIFY(bar);
        // Looks the entry up anew on each call, as the panel changes while the menu is navigated.
        // Null when no sheet is open, when the sheet holds something else or when no title matches
        // exactly, which lets QTRY_VERIFY poll it.
        const auto menuEntry = [&](const QString &title) -> MenuItemView * {
            const auto sheets = ZelModalSheet::openSheets(&window);
            auto *menu = sheets.isEmpty()
                             ? nullptr
                             : qobject_cast<BottomActionSheet *>(sheets.first()->content());
            if (!menu || !menu->currentPanel())
                return nullptr;
            for (MenuItemView *view : menu->currentPanel()->entries())
                if (view->item().title == title)
                    return view;
            return nullptr;
        };
        QTest::mouseClick(bar->more(), Qt::LeftButton);
        QTRY_VERIFY(menuEntry(QStringLiteral("Translate")));
        QTest::mouseClick(menuEntry(QStringLiteral("Translate")), Qt::LeftButton);
        QTRY_VERIFY(menuEntry(QStringLiteral("German")));
        QTest::mouseClick(menuEntry(QStringLiteral("German")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(kit.translate().language(), QStringLiteral("de"), 10000);
        QTRY_VERIFY(ZelModalSheet::openSheets(&window).isEmpty());

        // The agent speaks P in German; the server sends that instead of P.
        QStringList german;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Kept outside the predicate because the next wait reuses the sid. The size check
                // comes before first(), which must not be called on an empty list.
                german = sidsOf(QStringLiteral("agent-main-1"), [](const QString &name) {
                    return name.startsWith(QStringLiteral("agent|translate|P|")) &&
                           name.endsWith(QStringLiteral("|de"));
                });
                return german.size() == 1 && !serverDelivers(me, pMic) &&
                       serverDelivers(me, german.first());
            },
            10000));
        QVERIFY(QTest::qWaitFor(
            [&] { return clientHears(kit, QStringLiteral("agent-main-1"), german.first()); },
            5000));

        QTest::mouseClick(bar->more(), Qt::LeftButton);
        // This wait has to precede the negative check: until the sheet is open, menuEntry returns
        // null for any title and the absence of "Translate" would mean nothing.
        QTRY_VERIFY(menuEntry(QStringLiteral("Stop translation")));
        QVERIFY(!menuEntry(QStringLiteral("Translate")));
        QTest::mouseClick(menuEntry(QStringLiteral("Stop translation")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!kit.translate().isActive(), 10000);
        QVERIFY(QTest::qWaitFor([&] { return serverDelivers(me, pMic); }, 10000));
    }

    // An agent that answers with errors must leave both features off and P's microphone delivered.
    // The failure shows in the log and the state, not as an error of the start tasks, which is why
    // runToEnd can still be used.
    void agentThatFailsLeavesTranslationOff()
    {
        addParticipant({{"identity", "P"},
                        {"speaking", true},
                        {"tracks", Json::array({{{"source", "microphone"}}})}});
        // The participant carries the main agent's role, so the controllers do find it and the
        // failure comes from the call itself, as the logged lines confirm.
        addParticipant({{"identity", "agent-main-1"},
                        {"kind", "agent"},
                        {"agent", "error"},
                        {"attributes", {{"role", "agent-main"}}}});
        zeltest::DevCallEngine engine(*m_fixture, *m_alice);
        QVERIFY(engine.join(kActor, QStringLiteral("Bruno"), 10000));
        CallKit &kit = *engine.kit;
        // Created before both starts so that it catches their messages. Exactly one line is
        // expected from each controller.
        zeltest::LogRecorder log;
        runToEnd(kit.translate().start(QStringLiteral("de")));
        runToEnd(kit.voiceAi().start());
        QVERIFY(!kit.translate().isActive());
        QVERIFY(!kit.voiceAi().isOn());
        QCOMPARE(log.count(QStringLiteral("[TranslateController] start RPC failed: ")), 1);
        QCOMPARE(log.count(QStringLiteral("[VoiceAiController] start RPC failed: ")), 1);
        const QString me = kit.room()->localParticipant()->identity();
        QVERIFY(serverDelivers(me, microphoneOf(QStringLiteral("P"))));
        runToEnd(kit.endCall());
    }
};

// The menu test shows widgets and clicks on them, so the generated main must create a
// QApplication.
QTEST_MAIN(TstE2eTranslate)
#include "tst_e2e_translate.moc"
