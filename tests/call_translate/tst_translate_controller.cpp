// Live translation and the voice assistant over a scripted room: which audio
// tracks are heard in each language, who counts as the main agent and as a
// translated track's publisher, the requests sent to the agent with their
// time-out, and what a failed, silent or agent-less request leaves behind.
#include "agent_room.h"
#include "call_kit_rig.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zel;
using zeltest::AgentFeatures;
using zeltest::AgentRoom;
using zeltest::LogRecorder;
using zeltest::Outcome;
using zeltest::track;

namespace {

// Expected log text, compared by count. A start that lacks either the agent or the local
// participant ends in this same message, and the voice assistant logs its own variant under its
// own prefix.
const QString kUnavailable =
    QStringLiteral("[TranslateController] start: agent or local not available");

// A room with the local user "me", speakers P and Q (each with a microphone),
// a standard participant M, and the main agent; `agentTracks` are the names
// of the agent's audio tracks (sids "a1", "a2", ...).
struct Meeting
{
    // Declared before the room, which is built from it. Members are destroyed in reverse order, so
    // the features go first, then the room, then the clock.
    ManualClock clock;
    AgentRoom room{clock};
    // Held by pointer so that the constructor can join the room before the controllers are
    // created.
    std::unique_ptr<AgentFeatures> features;

    // Leave agentTracks empty when withAgent is false: the tracks are published as agent-1, who is
    // not added in that case.
    explicit Meeting(const QStringList &agentTracks = {}, bool withAgent = true)
    {
        room.join();
        // Created after the join but before any remote track is published, so the controllers are
        // already there when each microphone and agent track below appears.
        features = std::make_unique<AgentFeatures>(room, clock);
        room.addRemote(QStringLiteral("P"));
        room.publishRemote(QStringLiteral("P"), QStringLiteral("p-mic"), TrackSource::Microphone);
        room.addRemote(QStringLiteral("Q"));
        room.publishRemote(QStringLiteral("Q"), QStringLiteral("q-mic"), TrackSource::Microphone);
        room.addRemote(QStringLiteral("M"));
        room.publishRemote(QStringLiteral("M"), QStringLiteral("m-mic"), TrackSource::Microphone);
        if (withAgent)
            room.addMainAgent(QStringLiteral("agent-1"));
        // Sids count from 1 while the list counts from 0: the name at index 0 becomes "a1", the
        // one at index 1 "a2".
        for (int i = 0; i < agentTracks.size(); ++i)
            room.publishRemote(QStringLiteral("agent-1"), QStringLiteral("a%1").arg(i + 1),
                               TrackSource::Microphone, agentTracks.at(i));
        // The four requests are answered by default. A test that needs a failure or silence
        // switches the "rpc" mode with script() afterwards, just before the call it wants to
        // affect.
        room.setRpcAnswer(QStringLiteral("agentTranslateStart"), QStringLiteral("ok"));
        room.setRpcAnswer(QStringLiteral("agentTranslateStop"), QStringLiteral("ok"));
        room.setRpcAnswer(QStringLiteral("agentVoiceAiStart"), QStringLiteral("ok"));
        room.setRpcAnswer(QStringLiteral("agentVoiceAiStop"), QStringLiteral("ok"));
    }
    ~Meeting()
    {
        // Runs before the members are destroyed: hung calls are let go, then the clock moves 60 s,
        // four times the 15 s request time-out, so that pending work can end while the room and
        // the controllers still exist.
        room.releaseHung();
        clock.advance(60'000);
    }

    TranslateController &translate() { return features->translate; }
    VoiceAiController &voiceAi() { return features->voiceAi; }
    // Tells whether the local user is subscribed to the track, which is how these tests measure
    // hearing; no audio flows.
    bool heard(const QString &identity, const QString &sid) const
    {
        return room.subscribed(identity, sid);
    }
};

} // namespace

// Apart from the parser and agent lookup tests, a test drives the controllers and then compares
// what they leave behind: subscriptions, recorded requests, changed signals and log lines. Each
// test builds its own room, so no state passes between tests or data rows. Calls expected to
// finish at once go through wait; calls that depend on the time-out go through track, and the test
// moves the manual clock itself.
class TstTranslateController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test; the log lines counted further down depend on
    // the logger being set up.
    void initTestCase() { initLogger(); }

    // A name is split at "|": the first two fields must be exactly "agent" and "translate", the
    // third is the speaker and the fifth the language. At least five are needed; later ones are
    // ignored.
    void translatedTrackNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("translated");
        QTest::addColumn<QString>("speaker");
        QTest::addColumn<QString>("language");
        QTest::newRow("five fields") << "agent|translate|P|1|de" << true << "P"
                                     << "de";
        // The fourth field need not be a number, and a sixth does not shift the language: the
        // result is still P and "es".
        QTest::newRow("more fields") << "agent|translate|P|x|es|extra" << true << "P"
                                     << "es";
        // Here "de" sits in the fourth place, so there is no language field and the name is
        // refused as a whole.
        QTest::newRow("four fields") << "agent|translate|P|de" << false << ""
                                     << "";
        QTest::newRow("other first") << "bot|translate|P|1|de" << false << ""
                                     << "";
        QTest::newRow("other second") << "agent|caption|P|1|de" << false << ""
                                      << "";
        QTest::newRow("case differs") << "Agent|translate|P|1|de" << false << ""
                                      << "";
        QTest::newRow("empty") << "" << false << ""
                               << "";
        QTest::newRow("plain") << "microphone" << false << ""
                               << "";
    }
    void translatedTrackNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, translated);
        QFETCH(QString, speaker);
        QFETCH(QString, language);
        const auto info = parseTranslateTrackName(name);
        QCOMPARE(info.has_value(), translated);
        // A failed QCOMPARE returns from the test, so at this point info is set exactly in the
        // rows that expect a translation; the empty speaker and language of the other rows are
        // never compared.
        if (info) {
            QCOMPARE(info->speakerIdentity, speaker);
            QCOMPARE(info->language, language);
        }
    }

    // Two conditions have to hold together: the participant's kind is Agent and its "role"
    // attribute is "agent-main". Each of the first two remotes meets just one of them.
    void mainAgentIsTheAgentWithTheMainRole()
    {
        ManualClock clock;
        AgentRoom room(clock);
        room.join();
        // Only the local user is present, and the lookup gives null; callers have to check for
        // that.
        QCOMPARE(findMainAgent(room), nullptr);
        // A standard participant claiming the role, and an agent of another role.
        room.addRemote(QStringLiteral("fake"), ParticipantKind::Standard,
                       {{QStringLiteral("role"), QStringLiteral("agent-main")}});
        room.addRemote(QStringLiteral("helper"), ParticipantKind::Agent,
                       {{QStringLiteral("role"), QStringLiteral("agent-notes")}});
        QCOMPARE(findMainAgent(room), nullptr);
        room.addMainAgent(QStringLiteral("main-1"));
        room.addMainAgent(QStringLiteral("main-2"));
        // With two main agents in the room the first one added is chosen.
        QCOMPARE(findMainAgent(room)->identity(), QStringLiteral("main-1"));
    }

    void startWithoutMainAgentChangesNothing()
    {
        Meeting m({}, false);
        // An agent by kind but not the main one. Its translated track is still treated as a
        // translation and stays unheard, while requests need the main role, so start finds nobody
        // to ask.
        m.room.addRemote(QStringLiteral("agent-1"), ParticipantKind::Agent,
                         {{QStringLiteral("role"), QStringLiteral("agent-notes")}});
        m.room.publishRemote(QStringLiteral("agent-1"), QStringLiteral("a1"),
                             TrackSource::Microphone, QStringLiteral("agent|translate|P|1|de"));
        LogRecorder log;
        QSignalSpy changed(&m.translate(), &TranslateController::changed);
        zeltest::wait(m.translate().start(QStringLiteral("de")));
        QCOMPARE(log.count(kUnavailable), 1);
        QVERIFY(m.room.rpcs.isEmpty());
        QVERIFY(!m.translate().isActive());
        // No signal at all, so translation was not switched on briefly and then off again.
        QCOMPARE(changed.count(), 0);
        QVERIFY(!m.heard(QStringLiteral("agent-1"), QStringLiteral("a1")));
        QVERIFY(m.heard(QStringLiteral("P"), QStringLiteral("p-mic")));
    }

    void startWithoutLocalParticipantChangesNothing()
    {
        // Meeting cannot be used here because its constructor joins the room.
        ManualClock clock;
        AgentRoom room(clock); // never joined: no local participant
        room.addMainAgent();
        // The controllers get the room through a function that refers to the local variable, so
        // the room has to be declared before them and outlive them.
        TranslateController translate([&room] { return &room; });
        VoiceAiController voiceAi([&room] { return &room; });
        LogRecorder log;
        zeltest::wait(translate.start(QStringLiteral("de")));
        zeltest::wait(voiceAi.start());
        // A main agent is present, so the missing local participant alone is enough to give this
        // message, once from each controller.
        QCOMPARE(log.count(kUnavailable), 1);
        QCOMPARE(
            log.count(QStringLiteral("[VoiceAiController] start: agent or local not available")),
            1);
        QVERIFY(room.rpcs.isEmpty());
        QVERIFY(!translate.isActive());
        QVERIFY(!voiceAi.isOn());
    }

    // Which tracks are heard with "de" on and after stopping, by the name of
    // a track and who publishes it.
    void subscriptionsFollowTheLanguage_data()
    {
        // The last column is about the microphone of the person in the speaker column, not of the
        // publisher: a translation changes two subscriptions, its own and that of the speaker it
        // replaces.
        QTest::addColumn<QString>("publisher");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("trackHeardInDe");
        QTest::addColumn<QString>("speaker");
        QTest::addColumn<bool>("speakerMicHeardInDe");
        // The agent's translation of P into German replaces P's microphone.
        QTest::newRow("agent de of P") << "agent-1"
                                       << "agent|translate|P|1|de" << true << "P" << false;
        // A translation into another language neither gets heard nor silences its speaker, since P
        // would otherwise not be heard at all with "de" on.
        QTest::newRow("agent es of P") << "agent-1"
                                       << "agent|translate|P|2|es" << false << "P" << true;
        // Never a translation of one's own speech, in any language.
        QTest::newRow("agent de of me") << "agent-1"
                                        << "agent|translate|me|3|de" << false << "P" << true;
        // Four fields: an ordinary microphone track of the agent.
        QTest::newRow("agent four fields") << "agent-1"
                                           << "agent|translate|P|de" << true << "P" << true;
        // The same name from somebody the server did not make an agent: an
        // ordinary microphone, and P still heard.
        QTest::newRow("standard look-alike") << "M"
                                             << "agent|translate|P|9|de" << true << "P" << true;
        // S is not part of Meeting; the test adds this participant with the Sip kind before
        // publishing.
        QTest::newRow("sip look-alike") << "S"
                                        << "agent|translate|P|9|de" << true << "P" << true;
    }
    void subscriptionsFollowTheLanguage()
    {
        QFETCH(QString, publisher);
        QFETCH(QString, name);
        QFETCH(bool, trackHeardInDe);
        QFETCH(QString, speaker);
        QFETCH(bool, speakerMicHeardInDe);
        Meeting m;
        // Only S is missing from the room at this point; agent-1 and M come from Meeting and keep
        // their kinds.
        if (!m.room.participant(publisher))
            m.room.addRemote(publisher, ParticipantKind::Sip);
        m.room.publishRemote(publisher, QStringLiteral("t1"), TrackSource::Microphone, name);
        // Works out which tracks start unheard: both the publisher and the name must fit.
        // "agent|translate|P|de" from agent-1 fails the name check and the look-alikes fail the
        // publisher check, so these are heard even while translation is off.
        const bool translatedTrack =
            publisher == QLatin1String("agent-1") && parseTranslateTrackName(name).has_value();
        // Off: every translated track unheard, every microphone heard.
        QCOMPARE(m.heard(publisher, QStringLiteral("t1")), !translatedTrack);
        QVERIFY(m.heard(QStringLiteral("P"), QStringLiteral("p-mic")));

        QSignalSpy changed(&m.translate(), &TranslateController::changed);
        zeltest::wait(m.translate().start(QStringLiteral("de")));
        QCOMPARE(m.translate().language(), QStringLiteral("de"));
        // One signal for the whole start, however many subscriptions it changes.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m.heard(publisher, QStringLiteral("t1")), trackHeardInDe);
        // Microphone sids are the identity in lower case plus "-mic", so speaker "P" gives
        // "p-mic".
        QCOMPARE(m.heard(speaker, speaker.toLower() + QStringLiteral("-mic")), speakerMicHeardInDe);
        // Q and M have no translation here, so their microphones must stay heard in every row.
        QVERIFY(m.heard(QStringLiteral("Q"), QStringLiteral("q-mic")));
        QVERIFY(m.heard(QStringLiteral("M"), QStringLiteral("m-mic")));

        zeltest::wait(m.translate().stop());
        QVERIFY(!m.translate().isActive());
        QCOMPARE(changed.count(), 2);
        // Stopping brings back the state from before the start, including for a track in a
        // language that was not chosen.
        QCOMPARE(m.heard(publisher, QStringLiteral("t1")), !translatedTrack);
        for (const QString &who : {QStringLiteral("P"), QStringLiteral("Q"), QStringLiteral("M")})
            QVERIFY2(m.heard(who, who.toLower() + QStringLiteral("-mic")), qPrintable(who));
    }

    // Four calls, two requests: only a change of state reaches the agent, so the repeated start
    // and the repeated stop leave no entry in rpcs.
    void startAndStopAskTheMainAgent()
    {
        Meeting m({QStringLiteral("agent|translate|P|1|de")});
        zeltest::wait(m.translate().start(QStringLiteral("de")));
        // The same language again: nothing sent.
        zeltest::wait(m.translate().start(QStringLiteral("de")));
        zeltest::wait(m.translate().stop());
        // Already off: nothing sent.
        zeltest::wait(m.translate().stop());
        QCOMPARE(m.room.rpcs.size(), 2);
        QCOMPARE(m.room.rpcs[0].destination, QStringLiteral("agent-1"));
        QCOMPARE(m.room.rpcs[0].method, QStringLiteral("agentTranslateStart"));
        // Compared as text, so key name and spacing matter, not just the JSON meaning.
        QCOMPARE(m.room.rpcs[0].payload, QStringLiteral(R"({"lang":"de"})"));
        QCOMPARE(m.room.rpcs[0].timeoutMs, qint64(15000));
        QCOMPARE(m.room.rpcs[1].method, QStringLiteral("agentTranslateStop"));
        // The stop request names the language being turned off, so the controller must still hold
        // it when the payload is built.
        QCOMPARE(m.room.rpcs[1].payload, QStringLiteral(R"({"lang":"de"})"));
        QCOMPARE(m.room.rpcs[1].timeoutMs, qint64(15000));
    }

    void tracksAppearingLaterAreAligned()
    {
        Meeting m;
        zeltest::wait(m.translate().start(QStringLiteral("de")));
        QVERIFY(m.heard(QStringLiteral("P"), QStringLiteral("p-mic")));
        // The agent publishes P's translation after the start.
        m.room.publishRemote(QStringLiteral("agent-1"), QStringLiteral("a1"),
                             TrackSource::Microphone, QStringLiteral("agent|translate|P|1|de"));
        // No second start is made: the publication alone must switch both tracks, otherwise P
        // would be heard twice or not at all.
        QVERIFY(m.heard(QStringLiteral("agent-1"), QStringLiteral("a1")));
        QVERIFY(!m.heard(QStringLiteral("P"), QStringLiteral("p-mic")));
        // It goes away again: P is heard directly.
        m.room.unpublishRemote(QStringLiteral("agent-1"), QStringLiteral("a1"));
        QVERIFY(m.heard(QStringLiteral("P"), QStringLiteral("p-mic")));
    }

    void failedOrSilentStartLeavesTranslationOff_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("error reply") << false;
        QTest::newRow("no answer within 15 s") << true;
    }
    void failedOrSilentStartLeavesTranslationOff()
    {
        QFETCH(bool, silent);
        Meeting m({QStringLiteral("agent|translate|P|1|de")});
        // Set before the start, so the very first request fails or hangs.
        m.room.script(QStringLiteral("rpc"), silent ? FakeRoom::Mode::Hang : FakeRoom::Mode::Fail);
        LogRecorder log;
        QSignalSpy changed(&m.translate(), &TranslateController::changed);
        Outcome started;
        // The start stays pending in the silent row, so it is tracked rather than waited for, and
        // the clock can be moved meanwhile.
        auto t = track(m.translate().start(QStringLiteral("de")), &started);
        if (silent) {
            QVERIFY(!started.done);
            // Checks the exact limit: still pending after 14,999 ms, finished at 15,000.
            m.clock.advance(14'999);
            QVERIFY(!started.done);
            m.clock.advance(1);
        }
        QVERIFY(started.done);
        // A failed request is logged and the call ends normally; the caller gets no error and has
        // to look at isActive().
        QVERIFY(!started.error);
        QCOMPARE(log.count(QStringLiteral("[TranslateController] start RPC failed: ")), 1);
        // The log line has to carry the error code, which tells the two cases apart: 1502 when no
        // answer came, 1500 for an error reply.
        QVERIFY(log.mentions(silent ? QStringLiteral("1502") : QStringLiteral("1500")));
        QVERIFY(!m.translate().isActive());
        // Translation is switched on only after the agent has agreed, so a failure has nothing to
        // announce or undo.
        QCOMPARE(changed.count(), 0);
        QVERIFY(!m.heard(QStringLiteral("agent-1"), QStringLiteral("a1")));
        QVERIFY(m.heard(QStringLiteral("P"), QStringLiteral("p-mic")));
    }

    void stopAlwaysTurnsTranslationOff_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("agent answers") << "answer";
        QTest::newRow("agent fails") << "fail";
        QTest::newRow("agent silent") << "silent";
        QTest::newRow("agent left") << "left";
    }
    // Unlike a failed start, a failed stop still takes effect: the user hears the original voices
    // again whatever the agent does.
    void stopAlwaysTurnsTranslationOff()
    {
        QFETCH(QString, how);
        Meeting m(
            {QStringLiteral("agent|translate|P|1|de"), QStringLiteral("agent|translate|Q|2|de")});
        // Started while requests are still answered; the failure is arranged afterwards so that it
        // hits the stop alone.
        zeltest::wait(m.translate().start(QStringLiteral("de")));
        QVERIFY(!m.heard(QStringLiteral("P"), QStringLiteral("p-mic")));
        QVERIFY(!m.heard(QStringLiteral("Q"), QStringLiteral("q-mic")));
        if (how == QLatin1String("fail"))
            m.room.script(QStringLiteral("rpc"), FakeRoom::Mode::Fail);
        if (how == QLatin1String("silent"))
            m.room.script(QStringLiteral("rpc"), FakeRoom::Mode::Hang);
        if (how == QLatin1String("left"))
            m.room.removeRemote(QStringLiteral("agent-1"));
        LogRecorder log;
        Outcome stopped;
        auto t = track(m.translate().stop(), &stopped);
        if (how == QLatin1String("silent")) {
            // While the stop request is unanswered translation stays on; it goes off when the
            // answer or the time-out arrives.
            QVERIFY(m.translate().isActive());
            m.clock.advance(15'000);
        }
        QVERIFY(stopped.done);
        QVERIFY(!m.translate().isActive());
        // Failed and unanswered requests are recorded too, giving start plus stop. With the agent
        // gone there is nobody to ask, so only the start remains.
        QCOMPARE(m.room.rpcs.size(), how == QLatin1String("left") ? 1 : 2);
        // The "left" row logs no failure, because no request was made that could fail.
        QCOMPARE(log.count(QStringLiteral("[TranslateController] stop RPC failed: ")),
                 how == QLatin1String("fail") || how == QLatin1String("silent") ? 1 : 0);
        QVERIFY(m.heard(QStringLiteral("P"), QStringLiteral("p-mic")));
        QVERIFY(m.heard(QStringLiteral("Q"), QStringLiteral("q-mic")));
        // A departed agent has no tracks left to check.
        if (how != QLatin1String("left")) {
            QVERIFY(!m.heard(QStringLiteral("agent-1"), QStringLiteral("a1")));
            QVERIFY(!m.heard(QStringLiteral("agent-1"), QStringLiteral("a2")));
        }
    }

    void resetForgetsWithoutAsking()
    {
        Meeting m({QStringLiteral("agent|translate|P|1|de")});
        zeltest::wait(m.translate().start(QStringLiteral("de")));
        zeltest::wait(m.voiceAi().start());
        QSignalSpy translateChanged(&m.translate(), &TranslateController::changed);
        QSignalSpy voiceChanged(&m.voiceAi(), &VoiceAiController::changed);
        // Each reset is called twice; the second finds nothing to forget and must not signal,
        // hence the counts of 1 below.
        m.translate().reset();
        m.voiceAi().reset();
        m.translate().reset();
        m.voiceAi().reset();
        QVERIFY(!m.translate().isActive());
        QVERIFY(!m.voiceAi().isOn());
        QCOMPARE(translateChanged.count(), 1);
        QCOMPARE(voiceChanged.count(), 1);
        // Just the two start requests from above; reset sends no stop.
        QCOMPARE(m.room.rpcs.size(), 2);
        // The subscriptions are left as they were.
        QVERIFY(m.heard(QStringLiteral("agent-1"), QStringLiteral("a1")));
        // This is where reset differs from stop: the tracks stay as "de" left them, with P's
        // microphone still unheard.
        QVERIFY(!m.heard(QStringLiteral("P"), QStringLiteral("p-mic")));
    }

    void voiceAssistant_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("start") << "start";
        QTest::newRow("start fails") << "start fails";
        QTest::newRow("start silent") << "start silent";
        QTest::newRow("stop") << "stop";
        QTest::newRow("stop fails") << "stop fails";
        QTest::newRow("stop without agent") << "stop without agent";
    }
    // Every row ends in one observed toggle: from off for the "start" rows, from on for the "stop"
    // rows.
    void voiceAssistant()
    {
        QFETCH(QString, how);
        Meeting m;
        LogRecorder log;
        QSignalSpy changed(&m.voiceAi(), &VoiceAiController::changed);
        const bool stopping = how.startsWith(QLatin1String("stop"));
        if (stopping) {
            zeltest::wait(m.voiceAi().toggle());
            QVERIFY(m.voiceAi().isOn());
            // Drops the signal of the preparing toggle, so the count below covers only the toggle
            // under test.
            changed.clear();
        }
        if (how.endsWith(QLatin1String("fails")))
            m.room.script(QStringLiteral("rpc"), FakeRoom::Mode::Fail);
        if (how.endsWith(QLatin1String("silent")))
            m.room.script(QStringLiteral("rpc"), FakeRoom::Mode::Hang);
        if (how == QLatin1String("stop without agent"))
            m.room.removeRemote(QStringLiteral("agent-1"));
        Outcome done;
        auto t = track(m.voiceAi().toggle(), &done);
        // The full time-out is needed only by the silent row; in the others the toggle does not
        // depend on it.
        m.clock.advance(15'000);
        QVERIFY(done.done);
        QVERIFY(!done.error);

        // Only a successful start leaves the assistant on. A failed start never turns it on, and a
        // stop turns it off even when the request fails or the agent has left.
        const bool on = how == QLatin1String("start");
        QCOMPARE(m.voiceAi().isOn(), on);
        // The comparison and the "or" bind tighter than "?:", so a plain start and all stop rows
        // expect one signal, and the two failing starts none.
        QCOMPARE(changed.count(), how == QLatin1String("start") || stopping ? 1 : 0);
        // The preparing start plus the toggle under test: 0 + 1 for the start rows, 1 + 1 for
        // "stop" and "stop fails", 1 + 0 without an agent.
        const int sent = (stopping ? 1 : 0) + (how == QLatin1String("stop without agent") ? 0 : 1);
        QCOMPARE(m.room.rpcs.size(), sent);
        // The size check above guarantees at least one entry, which last() requires.
        const zeltest::RpcCall &last = m.room.rpcs.last();
        QCOMPARE(last.destination, QStringLiteral("agent-1"));
        // Without an agent no stop is sent, so the last entry is still the preparing start.
        QCOMPARE(last.method, how == QLatin1String("stop without agent") || !stopping
                                  ? QStringLiteral("agentVoiceAiStart")
                                  : QStringLiteral("agentVoiceAiStop"));
        // QString treats null and empty as equal, so this accepts either form of an empty payload.
        QCOMPARE(last.payload, QString());
        QCOMPARE(last.timeoutMs, qint64(15000));
        QCOMPARE(log.count(QStringLiteral("[VoiceAiController] start RPC failed: ")),
                 how == QLatin1String("start fails") || how == QLatin1String("start silent") ? 1
                                                                                             : 0);
        QCOMPARE(log.count(QStringLiteral("[VoiceAiController] stop RPC failed: ")),
                 how == QLatin1String("stop fails") ? 1 : 0);
    }

    void voiceAssistantWithoutAgentStaysOff()
    {
        Meeting m({}, false);
        LogRecorder log;
        zeltest::wait(m.voiceAi().start());
        QVERIFY(!m.voiceAi().isOn());
        QVERIFY(m.room.rpcs.isEmpty());
        QCOMPARE(
            log.count(QStringLiteral("[VoiceAiController] start: agent or local not available")),
            1);
    }

    // The engine's own controllers: fed by its room and reset by a new call,
    // without a request to the agent.
    void newCallResetsBothWithoutRequest()
    {
        zeltest::CallKitRig rig;
        // The agent has no track yet at this stage; its translation is published once the meeting
        // runs, so that it has to reach the controllers as an event.
        rig.prepareRoom = [](FakeRoom &room) {
            room.addRemote(QStringLiteral("agent-1"), ParticipantKind::Agent,
                           {{QStringLiteral("role"), QStringLiteral("agent-main")}});
            room.addRemote(QStringLiteral("P"));
            room.publishRemote(QStringLiteral("P"), QStringLiteral("p-mic"),
                               TrackSource::Microphone);
            room.setRpcAnswer(QStringLiteral("agentTranslateStart"), QStringLiteral("ok"));
            room.setRpcAnswer(QStringLiteral("agentVoiceAiStart"), QStringLiteral("ok"));
        };
        QVERIFY(rig.startMeeting());
        FakeRoom *first = rig.room();
        // QPointer turns null by itself if the room is deleted, which the raw pointer would not
        // show once the next call has begun.
        QPointer<FakeRoom> firstAlive(first);
        // The agent's translation of P arrives through the engine's room events.
        first->publishRemote(QStringLiteral("agent-1"), QStringLiteral("a1"),
                             TrackSource::Microphone, QStringLiteral("agent|translate|P|1|de"));
        // The publication exists but has no track: the translation is known and not subscribed to
        // while translation is off.
        QVERIFY(!first->participant(QStringLiteral("agent-1"))
                     ->publication(QStringLiteral("a1"))
                     ->track());
        zeltest::wait(rig.kit->translate().start(QStringLiteral("de")));
        zeltest::wait(rig.kit->voiceAi().start());
        QCOMPARE(rig.kit->translate().language(), QStringLiteral("de"));
        QVERIFY(rig.kit->voiceAi().isOn());
        QVERIFY(first->participant(QStringLiteral("agent-1"))
                    ->publication(QStringLiteral("a1"))
                    ->track());
        QVERIFY(!first->participant(QStringLiteral("P"))
                     ->publication(QStringLiteral("p-mic"))
                     ->track());
        const int rpcs = int(first->calls().count(QStringLiteral("rpc")));
        // One request for translation and one for the assistant; this number is the baseline for
        // the old room after the new call.
        QCOMPARE(rpcs, 2);

        QSignalSpy translateChanged(&rig.kit->translate(), &TranslateController::changed);
        QSignalSpy voiceChanged(&rig.kit->voiceAi(), &VoiceAiController::changed);
        // The second call begins with both features still on and without any stop from the test.
        QVERIFY(rig.startMeeting());
        // A new room could be given the address of a deleted one, so the pointers are compared
        // only while the old room still exists.
        QVERIFY(rig.room() != firstAlive.data() || !firstAlive);
        QVERIFY(!rig.kit->translate().isActive());
        QVERIFY(!rig.kit->voiceAi().isOn());
        QCOMPARE(translateChanged.count(), 1);
        QCOMPARE(voiceChanged.count(), 1);
        // Nothing is carried over: the new room gets no start request for the features that were
        // on.
        QCOMPARE(int(rig.room()->calls().count(QStringLiteral("rpc"))), 0);
        // If the old room is still there, its count must not have grown, meaning no stop request
        // was sent on leaving.
        if (firstAlive)
            QCOMPARE(int(firstAlive->calls().count(QStringLiteral("rpc"))), rpcs);
    }
};

// Supplies main(), which runs every test slot. The moc output is included below because the
// Q_OBJECT class is declared in a source file; without it the class's meta-object code would be
// undefined.
QTEST_MAIN(TstTranslateController)
#include "tst_translate_controller.moc"
