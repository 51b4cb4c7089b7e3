// A call's meters and statistics on the media stack's test devices, through
// the dev server's forwarding server: what a client sends and receives is
// counted on its own transports (they go on counting while the server's own
// counters of the track are frozen), the levels come from its own capture and
// decoders, and the server's active speakers from the audio it forwards. A
// microphone whose capture stops delivering samples mid-call lowers its
// track's active flag, and the call engine's monitor reports it.
#include "call_media_rig.h"
#include "core/callkit/call_kit_seam.h"
#include "core/callkit/engine/microphone/microphone_health_monitor.h"
#include "core/callkit/support/participant_media_stats.h"
#include "screens/meeting/devices/livekit_mic_level_source.h"
#include "screens/meeting/stage/call_audio_level.h"

#include "call_kit_rig.h"
#include "dev_call_engine.h"

#include <QtTest>

#include <cmath>

using namespace zel;
using zeltest::CallMediaRig;
using zeltest::wait;

namespace {

// The first media of a process also loads the codecs, which a loaded machine
// can take long over: waits for it run on the clock, not on tries.
constexpr int kFirstMediaMs = 90000;

class TestEngine : public CallKitSeam
{
public:
    void touch() { Q_EMIT changed(); }
};

QList<nlohmann::ordered_json> entriesNamed(const zel::CallDiagnostics &diagnostics,
                                           const char *event)
{
    QList<nlohmann::ordered_json> out;
    for (const auto &entry : diagnostics.snapshot())
        if (entry.value("event", std::string()) == event)
            out << entry;
    return out;
}

QString text(const nlohmann::ordered_json &entry, const char *key)
{
    if (!entry.contains(key))
        return {};
    const auto &value = entry.at(key);
    return value.is_string() ? QString::fromStdString(value.get<std::string>())
                             : QString::fromStdString(value.dump());
}

// The root-mean-square level of the audio decoded between two readings, as
// speaking detection computes it.
double levelBetween(const AudioReceiverStats &a, const AudioReceiverStats &b)
{
    const double dT = b.totalSamplesDuration - a.totalSamplesDuration;
    const double dE = b.totalAudioEnergy - a.totalAudioEnergy;
    return dT > 0 && dE >= 0 ? std::sqrt(dE / dT) : 0.0;
}

} // namespace

class TstCallMediaCounters : public QObject
{
    Q_OBJECT
    std::unique_ptr<CallMediaRig> m_rig;

    static QString sidOf(DevRoom &room, TrackSource source)
    {
        return CallMediaRig::sidOf(room, source);
    }
    QString failure() const { return m_rig->firstFailure(); }
    void freeze(const QString &identity, const char *source, bool frozen)
    {
        m_rig->control(QStringLiteral("stats/freeze"),
                       zeldev::Json{{"identity", identity.toStdString()},
                                    {"source", source},
                                    {"frozen", frozen}});
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_rig = std::make_unique<CallMediaRig>();
        QVERIFY2(m_rig->ok(), qPrintable(m_rig->error()));
    }
    void cleanupTestCase() { m_rig.reset(); }
    void init() { m_rig->failures.clear(); }

    void countersAndLevelsAreTheClientsOwn()
    {
        auto alice = m_rig->makeRoom();
        auto bruno = m_rig->makeRoom();
        m_rig->joinPair(*alice, *bruno, QStringLiteral("tone:440"),
                        QStringLiteral("colour:#ff0000"), QStringLiteral("tone:660"));
        QTRY_VERIFY_WITH_TIMEOUT(alice->roomMedia() && bruno->roomMedia(), 30000);
        const QString mic = sidOf(*alice, TrackSource::Microphone);
        const QString camera = sidOf(*alice, TrackSource::Camera);
        QVERIFY(!mic.isEmpty() && !camera.isEmpty());
        QVERIFY2(
            CallMediaRig::within(kFirstMediaMs, [&] { return CallMediaRig::hears(*bruno, 440); }),
            "Bruno does not hear Alice");
        const QString aliceId = alice->localParticipant()->identity();
        RemoteParticipant *herOnHisSide = bruno->remoteParticipant(aliceId);
        QVERIFY(herOnHisSide);
        const std::shared_ptr<RoomTrack> heard = herOnHisSide->publication(mic)->track();
        const std::shared_ptr<RoomTrack> seen = herOnHisSide->publication(camera)->track();
        const std::shared_ptr<RoomTrack> spoken =
            alice->localParticipant()->publication(mic)->track();
        QVERIFY(heard && seen && spoken);
        const auto received = [&heard] {
            return wait(heard->audioReceiverStats()).value_or(AudioReceiverStats{});
        };
        const auto watched = [&seen] {
            return wait(seen->videoReceiverStats()).value_or(VideoReceiverStats{});
        };
        const auto sent = [&spoken] {
            return wait(spoken->senderStats()).value_or(AudioSenderStats{});
        };

        // The server's counters of her tracks stand still from now on; his and
        // hers go on, being their own transports' and decoders'.
        freeze(aliceId, "microphone", true);
        freeze(aliceId, "camera", true);
        const AudioReceiverStats a1 = received();
        const VideoReceiverStats v1 = watched();
        const AudioSenderStats s1 = sent();
        QVERIFY(a1.packetsReceived > 0);
        QVERIFY(s1.packetsSent > 0 && s1.bytesSent > 0);
        QTRY_VERIFY_WITH_TIMEOUT(received().packetsReceived > a1.packetsReceived + 25, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(received().totalSamplesDuration > a1.totalSamplesDuration + 0.5,
                                 20000);
        QTRY_VERIFY_WITH_TIMEOUT(watched().bytesReceived > v1.bytesReceived, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(sent().bytesSent > s1.bytesSent, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(sent().packetsSent > s1.packetsSent + 25, 20000);

        // What his side decodes: Opus, a steady line, and her tone's level.
        const AudioReceiverStats a2 = received();
        QCOMPARE(a2.codecMimeType, QStringLiteral("audio/opus"));
        QVERIFY(a2.jitter >= 0 && a2.jitter < 1);
        QVERIFY(a2.packetsLost >= 0);
        QTest::qWait(1000);
        const AudioReceiverStats a3 = received();
        QVERIFY2(levelBetween(a2, a3) > 0.02, qPrintable(QString::number(levelBetween(a2, a3))));
        // Her camera as his decoder delivers it: the size she sends, at a rate.
        // A loaded machine's decoder can take long to reach a steady rate.
        QVERIFY2(CallMediaRig::within(60000, [&] { return watched().framesPerSecond >= 3; }),
                 qPrintable(QStringLiteral("%1 frames a second").arg(watched().framesPerSecond)));
        const VideoReceiverStats v2 = watched();
        QCOMPARE(v2.frameWidth, 320);
        QCOMPARE(v2.frameHeight, 180);
        // His info sheet's sampler of her: codec, jitter and loss of her
        // microphone, her camera's size and rate, and from the second sample
        // on the bit rate his side receives.
        ParticipantStatsSampler sampler(Clock::system());
        const auto firstSample = wait(sampler.sample(*herOnHisSide));
        QVERIFY(firstSample);
        QCOMPARE(firstSample->codec, std::optional<QString>(QStringLiteral("Opus")));
        QVERIFY(firstSample->jitterMs && firstSample->lossPercent);
        QCOMPARE(firstSample->frameWidth, std::optional<int>(320));
        QCOMPARE(firstSample->frameHeight, std::optional<int>(180));
        QVERIFY(!firstSample->bitrateKbps);
        QTest::qWait(1000);
        const auto secondSample = wait(sampler.sample(*herOnHisSide));
        QVERIFY(secondSample && secondSample->bitrateKbps);
        QVERIFY2(*secondSample->bitrateKbps > 1,
                 qPrintable(QString::number(*secondSample->bitrateKbps)));

        // Her sender reads the level of her captured tone.
        QTRY_VERIFY_WITH_TIMEOUT(sent().audioLevel > 0.01, 20000);

        // The server hears her from what it forwards: she is an active speaker.
        QTRY_VERIFY_WITH_TIMEOUT(herOnHisSide->isSpeaking(), 20000);
        QVERIFY(herOnHisSide->audioLevel() > 0.2);
        // A client's speaking cannot be set by the test control.
        const auto refused = m_rig->alice->control(
            QStringLiteral("/_test/room/speaking"),
            zeldev::Json{{"room", "acme-p2p-1-2"}, {"identity", aliceId.toStdString()}});
        QCOMPARE(refused.status, 400);

        // Her meter in the call reads her captured audio.
        TestEngine engine;
        MicLevelDeps deps;
        DevRoom *her = alice.get();
        deps.room = [her] { return static_cast<Room *>(her); };
        deps.engine = &engine;
        deps.reportError = [](const std::exception_ptr &, const ZelEventParameters &) {};
        LiveKitMicLevelSource meter(CallDeviceSurface::call, deps);
        wait(meter.start());
        QVERIFY(!meter.status());
        QTRY_VERIFY_WITH_TIMEOUT(meter.level() > 0.01, 20000);
        // The test devices' tone is a sine at half of full scale (about -9 dBFS
        // root mean square): a loud voice, which lights four of the five bars.
        QTRY_COMPARE_WITH_TIMEOUT(CallAudioLevel::lit(meter.level()), 4, 5000);

        // She mutes: her capture goes on, her meter shows nothing, his decoded
        // level falls below speaking and the server no longer hears her.
        wait(alice->localParticipant()->setMicrophoneEnabled(false));
        engine.touch();
        QTRY_COMPARE_WITH_TIMEOUT(meter.status(),
                                  std::optional<QString>("Unmute to test the microphone."), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(meter.level(), 0.0, 10000);
        QVERIFY(spoken->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(!herOnHisSide->isSpeaking(), 20000);
        QTest::qWait(1000);
        const AudioReceiverStats m1 = received();
        QTest::qWait(1000);
        const AudioReceiverStats m2 = received();
        QVERIFY2(levelBetween(m1, m2) < 0.02, qPrintable(QString::number(levelBetween(m1, m2))));
        QVERIFY(m2.totalSamplesDuration > m1.totalSamplesDuration);

        // Unmuted, her meter moves again without being started again.
        wait(alice->localParticipant()->setMicrophoneEnabled(true));
        engine.touch();
        QTRY_VERIFY_WITH_TIMEOUT(!meter.status(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(meter.level() > 0.01, 20000);
        wait(meter.stop());

        freeze(aliceId, "microphone", false);
        freeze(aliceId, "camera", false);
        wait(alice->disconnect());
        wait(bruno->disconnect());
        QTRY_COMPARE_WITH_TIMEOUT(DevRoom::mediaSessions(), 0, 20000);
        QVERIFY2(m_rig->failures.isEmpty(), qPrintable(failure()));
    }

    // The call engine runs Alice's call over a room with media; her test
    // microphone stops delivering mid-call. Her track goes inactive, her
    // sender's bytes stop, and the sixth stagnant sample of the monitor
    // reports the silent microphone; once it delivers again the count resets.
    void silentMicrophoneMidCallIsReported()
    {
        zeltest::DevCallEngine alice(
            m_rig->fixture(), *m_rig->alice,
            [rooms = m_rig->engineRooms()](CallKitDeps &deps) { deps.roomFactory = rooms; });
        CallOptions call;
        call.actorId = QStringLiteral("acme-p2p-1-2");
        call.workspaceId = QStringLiteral("ws-acme");
        call.title = QStringLiteral("Bruno");
        call.microphoneOn = true;
        zeltest::Outcome joined;
        auto joining = zeltest::track(alice.kit->startCall(call), &joined);
        QTRY_VERIFY_WITH_TIMEOUT(joined.done, 30000);
        QVERIFY2(!joined.error, qPrintable(joined.errorText()));
        auto *room = dynamic_cast<DevRoom *>(alice.kit->room());
        QVERIFY(room);
        QTRY_VERIFY_WITH_TIMEOUT(
            room->roomMedia() && room->roomMedia()->isPublished(TrackSource::Microphone), 30000);
        const std::shared_ptr<RoomTrack> track =
            room->localParticipant()->publicationBySource(TrackSource::Microphone)->track();
        QVERIFY(track);
        const auto bytesSent = [&track] {
            const auto stats = wait(track->senderStats());
            return stats ? stats->bytesSent : qint64(-1);
        };
        QVERIFY2(CallMediaRig::within(kFirstMediaMs, [&] { return bytesSent() > 0; }),
                 "her microphone never sends");
        QVERIFY(track->isActive());

        // Sending: the first sample takes the count, the next sees it grow.
        MicrophoneHealthMonitor &monitor = alice.kit->microphoneHealth();
        QVERIFY(monitor.running());
        alice.clock.advance(MicrophoneHealthMonitor::kSampleEveryMs);
        QTRY_VERIFY_WITH_TIMEOUT(monitor.lastBytesSent().has_value(), 10000);
        const qint64 first = *monitor.lastBytesSent();
        // The transport's counters refresh on their own schedule, which a
        // loaded machine stretches: a sample each second until one grew.
        QVERIFY2(CallMediaRig::within(20000,
                                      [&] {
                                          QTest::qWait(1000);
                                          alice.clock.advance(
                                              MicrophoneHealthMonitor::kSampleEveryMs);
                                          QTest::qWait(200);
                                          return monitor.lastBytesSent() > first;
                                      }),
                 "her bytes sent never grew between samples");
        QCOMPARE(monitor.stagnantSamples(), 0);

        // The microphone falls silent: its capture delivers nothing more.
        QVERIFY(CallMediaRig::stall(QStringLiteral("tone:440"), true));
        QTRY_VERIFY_WITH_TIMEOUT(!track->isActive(), 10000);
        // Nothing reaches her transport either.
        const qint64 held = bytesSent();
        QTest::qWait(1000);
        QCOMPARE(bytesSent(), held);
        for (int i = 1; i <= MicrophoneHealthMonitor::kStagnantLimit; ++i) {
            QVERIFY(entriesNamed(alice.diagnostics, "silent_mic_detected").isEmpty());
            alice.clock.advance(MicrophoneHealthMonitor::kSampleEveryMs);
            QTRY_COMPARE_WITH_TIMEOUT(monitor.stagnantSamples(), i, 10000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(entriesNamed(alice.diagnostics, "silent_mic_detected").size(), 1,
                                  10000);
        const auto report = entriesNamed(alice.diagnostics, "silent_mic_detected").first();
        QCOMPARE(text(report, "reason"), QStringLiteral("track_inactive"));
        QCOMPARE(text(report, "stagnant_samples"), QStringLiteral("6"));

        // It delivers again: the track is active and the bytes grow.
        QVERIFY(CallMediaRig::stall(QStringLiteral("tone:440"), false));
        QTRY_VERIFY_WITH_TIMEOUT(track->isActive(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(bytesSent() > held, 10000);
        alice.clock.advance(MicrophoneHealthMonitor::kSampleEveryMs);
        QTRY_COMPARE_WITH_TIMEOUT(monitor.stagnantSamples(), 0, 10000);
        QCOMPARE(entriesNamed(alice.diagnostics, "silent_mic_detected").size(), 1);

        zeltest::Outcome ended;
        auto ending = zeltest::track(alice.kit->endCall(), &ended);
        QTRY_VERIFY_WITH_TIMEOUT(ended.done, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(DevRoom::mediaSessions(), 0, 20000);
    }
};

QTEST_MAIN(TstCallMediaCounters)
#include "tst_call_media_counters.moc"
