// Speaking detection on translated audio over a scripted room and a manual
// clock: the level of each subscribed translated track is polled every
// 250 ms from its receiver statistics, marks its speaker at 0.02 or more and
// clears the mark 600 ms after the level last fell below; only an agent's
// translated audio tracks are followed.
#include "agent_room.h"

#include <QtTest>

#include <cmath>

using namespace zel;
using zeltest::AgentRoom;

namespace {

const QString kTranslatedP = QStringLiteral("agent|translate|P|1|de");

// A room with "me", speakers P and Q, a standard participant M and the main
// agent; the tracker alone is fed the room's track events.
struct Stage
{
    ManualClock clock;
    AgentRoom room{clock};
    SpeakingTracker tracker{[this] { return &room; }, clock};
    std::shared_ptr<RoomEventsListener> listener;
    QHash<QString, AudioReceiverStats> totals;

    Stage()
    {
        room.join();
        listener = room.createListener();
        QObject::connect(listener.get(), &RoomEventsListener::event, listener.get(),
                         [this](const RoomEvent &e) {
                             if (e.type == RoomEvent::Type::TrackSubscribed)
                                 tracker.onTrackSubscribed(e);
                             if (e.type == RoomEvent::Type::TrackUnsubscribed)
                                 tracker.onTrackUnsubscribed(e);
                         });
        for (const QString &who : {QStringLiteral("P"), QStringLiteral("Q"), QStringLiteral("M")})
            room.addRemote(who);
        room.addMainAgent(QStringLiteral("agent-1"));
    }
    ~Stage() { tracker.reset(); }

    void translated(const QString &sid, const QString &name = kTranslatedP)
    {
        room.publishRemote(QStringLiteral("agent-1"), sid, TrackSource::Microphone, name);
    }
    // The receiver hears `seconds` more audio at this level.
    void hear(const QString &sid, double level, double seconds = 0.25)
    {
        AudioReceiverStats &s = totals[sid];
        s.totalAudioEnergy += level * level * seconds;
        s.totalSamplesDuration += seconds;
        room.setAudioStats(sid, s);
    }
    void setTotals(const QString &sid, double energy, double duration)
    {
        AudioReceiverStats &s = totals[sid];
        s.totalAudioEnergy = energy;
        s.totalSamplesDuration = duration;
        room.setAudioStats(sid, s);
    }
    // One poll period with the track at this level.
    void poll(const QString &sid, double level)
    {
        hear(sid, level);
        clock.advance(SpeakingTracker::kPollMs);
    }
    bool speaking(const QString &identity) const
    {
        return room.participant(identity)->isSpeaking();
    }
};

} // namespace

class TstSpeakingTracker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loudTrackMarksItsSpeakerUntilSilenceHasLasted()
    {
        Stage s;
        s.translated(QStringLiteral("a1"));
        QCOMPARE(s.tracker.probeCount(), 1);
        QSignalSpy pChanged(s.room.participant(QStringLiteral("P")), &Participant::changed);
        s.hear(QStringLiteral("a1"), 0.1);
        s.clock.advance(249);
        QVERIFY(!s.speaking(QStringLiteral("P")));
        s.clock.advance(1); // the first poll, 250 ms after the subscription
        QVERIFY(s.speaking(QStringLiteral("P")));
        QCOMPARE(pChanged.count(), 1);
        QCOMPARE(s.tracker.speakingIdentities(), QList<QString>{QStringLiteral("P")});
        QVERIFY(!s.speaking(QStringLiteral("agent-1")));

        s.poll(QStringLiteral("a1"), 0.0); // t=500: silence begins
        s.poll(QStringLiteral("a1"), 0.0);
        s.poll(QStringLiteral("a1"), 0.0); // t=1000
        s.clock.advance(99);
        QVERIFY(s.speaking(QStringLiteral("P")));
        s.clock.advance(1); // 600 ms after the first silent poll
        QVERIFY(!s.speaking(QStringLiteral("P")));
        QVERIFY(s.tracker.speakingIdentities().isEmpty());
        QCOMPARE(pChanged.count(), 2);
    }

    void levelAtTheThreshold_data()
    {
        QTest::addColumn<double>("level");
        QTest::addColumn<bool>("speaks");
        QTest::newRow("0.02") << 0.02 << true;
        QTest::newRow("0.0199") << 0.0199 << false;
        QTest::newRow("loud") << 0.8 << true;
    }
    void levelAtTheThreshold()
    {
        QFETCH(double, level);
        QFETCH(bool, speaks);
        Stage s;
        s.translated(QStringLiteral("a1"));
        // Exact totals, so that the level is the one given.
        s.setTotals(QStringLiteral("a1"), level * level * 0.25 * (1 + 1e-9), 0.25);
        s.clock.advance(250);
        QCOMPARE(s.speaking(QStringLiteral("P")), speaks);
    }

    void shortDipKeepsTheMark()
    {
        Stage s;
        s.translated(QStringLiteral("a1"));
        s.poll(QStringLiteral("a1"), 0.1);  // t=250
        s.poll(QStringLiteral("a1"), 0.01); // t=500: below, the hang starts
        s.poll(QStringLiteral("a1"), 0.0);  // t=750
        s.poll(QStringLiteral("a1"), 0.05); // t=1000: loud again within 600 ms
        s.clock.advance(200);               // past the first hang's end (1100)
        QVERIFY(s.speaking(QStringLiteral("P")));
        s.poll(QStringLiteral("a1"), 0.0); // t=1250 (polled at 1250 with the new audio)
        s.clock.advance(600);
        QVERIFY(!s.speaking(QStringLiteral("P")));
    }

    void speakerWithTwoTracksSpeaksWhileEitherIsLoud()
    {
        Stage s;
        s.translated(QStringLiteral("a1"));
        s.translated(QStringLiteral("a2"), QStringLiteral("agent|translate|P|2|es"));
        QCOMPARE(s.tracker.probeCount(), 2);
        auto both = [&](double l1, double l2) {
            s.hear(QStringLiteral("a1"), l1);
            s.hear(QStringLiteral("a2"), l2);
            s.clock.advance(250);
        };
        both(0.1, 0.1); // t=250
        QVERIFY(s.speaking(QStringLiteral("P")));
        both(0.0, 0.1); // t=500: a1 quiet
        both(0.0, 0.1);
        both(0.0, 0.1);
        both(0.0, 0.1); // t=1250: a1's hang ended at 1100
        QVERIFY(s.speaking(QStringLiteral("P")));
        both(0.0, 0.0); // t=1500: both quiet
        s.clock.advance(599);
        QVERIFY(s.speaking(QStringLiteral("P")));
        s.clock.advance(1);
        QVERIFY(!s.speaking(QStringLiteral("P")));
    }

    void totalsGoingBackwardsGiveSilenceAndNewBaselines()
    {
        Stage s;
        s.translated(QStringLiteral("a1"));
        s.setTotals(QStringLiteral("a1"), 10.0, 1000.0); // level 0.1 since the start
        s.clock.advance(250);
        QVERIFY(s.speaking(QStringLiteral("P")));
        // A restarted receiver: both totals small again. Level 0: the hang starts.
        s.setTotals(QStringLiteral("a1"), 0.0, 0.25);
        s.clock.advance(250); // t=500
        // Loud against the new baselines (it would be negative against the old).
        s.setTotals(QStringLiteral("a1"), 0.0025, 0.5);
        s.clock.advance(250); // t=750
        s.clock.advance(450); // t=1200, past the hang's end had it run
        QVERIFY(s.speaking(QStringLiteral("P")));
    }

    void backwardTotalsAloneClearAfterTheHang()
    {
        Stage s;
        s.translated(QStringLiteral("a1"));
        s.setTotals(QStringLiteral("a1"), 10.0, 1000.0);
        s.clock.advance(250);
        QVERIFY(s.speaking(QStringLiteral("P")));
        // Energy back, time forward: a negative energy step reads as silence.
        s.setTotals(QStringLiteral("a1"), 5.0, 1000.25);
        s.clock.advance(250); // t=500
        s.clock.advance(600);
        QVERIFY(!s.speaking(QStringLiteral("P")));
    }

    void noProbeForOtherTracks_data()
    {
        QTest::addColumn<QString>("publisher");
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("name");
        QTest::newRow("video") << "agent-1" << int(TrackSource::Camera) << kTranslatedP;
        QTest::newRow("plain name") << "agent-1" << int(TrackSource::Microphone) << "microphone";
        QTest::newRow("four fields")
            << "agent-1" << int(TrackSource::Microphone) << "agent|translate|P|de";
        QTest::newRow("standard publisher") << "M" << int(TrackSource::Microphone) << kTranslatedP;
        QTest::newRow("speaker's own look-alike")
            << "P" << int(TrackSource::Microphone) << kTranslatedP;
    }
    void noProbeForOtherTracks()
    {
        QFETCH(QString, publisher);
        QFETCH(int, source);
        QFETCH(QString, name);
        Stage s;
        s.room.publishRemote(publisher, QStringLiteral("t1"), TrackSource(source), name);
        QCOMPARE(s.tracker.probeCount(), 0);
        s.hear(QStringLiteral("t1"), 0.5);
        s.clock.advance(1000);
        QVERIFY(!s.speaking(QStringLiteral("P")));
        QVERIFY(!s.room.calls().contains(QStringLiteral("stats")));
        QCOMPARE(s.clock.pendingTimers(), 0);
    }

    void statisticsFailuresAreIgnored()
    {
        Stage s;
        s.translated(QStringLiteral("a1"));
        s.room.script(QStringLiteral("stats"), FakeRoom::Mode::Fail);
        s.poll(QStringLiteral("a1"), 0.3);
        QVERIFY(!s.speaking(QStringLiteral("P")));
        QCOMPARE(s.tracker.probeCount(), 1);
        s.room.script(QStringLiteral("stats"), FakeRoom::Mode::Answer);
        s.poll(QStringLiteral("a1"), 0.3);
        QVERIFY(s.speaking(QStringLiteral("P")));
    }

    void unsubscribedTrackStopsItsProbe()
    {
        Stage s;
        s.translated(QStringLiteral("a1"));
        s.poll(QStringLiteral("a1"), 0.2);
        QVERIFY(s.speaking(QStringLiteral("P")));
        s.room.unpublishRemote(QStringLiteral("agent-1"), QStringLiteral("a1"));
        QCOMPARE(s.tracker.probeCount(), 0);
        QVERIFY(!s.speaking(QStringLiteral("P")));
        QCOMPARE(s.clock.pendingTimers(), 0);
    }

    void probeOfALeftAgentStops()
    {
        Stage s;
        s.translated(QStringLiteral("a1"));
        s.poll(QStringLiteral("a1"), 0.2);
        QVERIFY(s.speaking(QStringLiteral("P")));
        // The agent leaves without its tracks being unsubscribed one by one.
        s.room.removeRemote(QStringLiteral("agent-1"));
        s.clock.advance(250);
        QCOMPARE(s.tracker.probeCount(), 0);
        QVERIFY(!s.speaking(QStringLiteral("P")));
        QCOMPARE(s.clock.pendingTimers(), 0);
    }

    void resetClearsEveryMarkItSet()
    {
        Stage s;
        s.translated(QStringLiteral("a1"));
        s.translated(QStringLiteral("a2"), QStringLiteral("agent|translate|Q|2|de"));
        s.translated(QStringLiteral("a3"), QStringLiteral("agent|translate|me|3|de"));
        // Marked by the room itself, not by the tracker.
        s.room.participant(QStringLiteral("M"))->setSpeaking(true, 0.4);
        s.hear(QStringLiteral("a1"), 0.2);
        s.hear(QStringLiteral("a2"), 0.2);
        s.hear(QStringLiteral("a3"), 0.2);
        s.clock.advance(250);
        QVERIFY(s.speaking(QStringLiteral("P")));
        QVERIFY(s.speaking(QStringLiteral("Q")));
        QVERIFY(s.speaking(QStringLiteral("me")));
        s.tracker.reset();
        QVERIFY(!s.speaking(QStringLiteral("P")));
        QVERIFY(!s.speaking(QStringLiteral("Q")));
        QVERIFY(!s.speaking(QStringLiteral("me")));
        QVERIFY(s.speaking(QStringLiteral("M")));
        QCOMPARE(s.tracker.probeCount(), 0);
        QVERIFY(s.tracker.speakingIdentities().isEmpty());
        QCOMPARE(s.clock.pendingTimers(), 0);
    }

    void pollWaitingForStatisticsEndsWithoutEffectAfterReset()
    {
        Stage s;
        s.translated(QStringLiteral("a1"));
        s.room.script(QStringLiteral("stats"), FakeRoom::Mode::Hang);
        s.hear(QStringLiteral("a1"), 0.5);
        s.clock.advance(250);
        QCOMPARE(s.room.hungCount(), 1);
        s.tracker.reset();
        s.room.releaseHung();
        QVERIFY(!s.speaking(QStringLiteral("P")));
        QVERIFY(s.tracker.speakingIdentities().isEmpty());
    }
};

QTEST_MAIN(TstSpeakingTracker)
#include "tst_speaking_tracker.moc"
