// The microphone meter: in a call it follows the published microphone; on the
// preview it owns one capture of the chosen microphone. Its steps run in the
// order asked for.
#include "call_devices_rig.h"
#include "core/callkit/call_kit_seam.h"
#include "core/callkit/media/audio_visualizer.h"
#include "core/callkit/media/media_stack_channel.h"
#include "fake_room.h"
#include "screens/meeting/devices/livekit_mic_level_source.h"
#include "screens/meeting/stage/call_audio_level.h"
#include "utils/clock.h"
#include "wait_task.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using namespace zel;
using namespace zeltest;

namespace {
// The amplitude (1 = full scale) of a level in dB below full scale.
double fromDbfs(double dbfs)
{
    // Inverts 20 * log10(amplitude): 0 gives 1.0, -12 gives about 0.251 and -30 about 0.032.
    return std::pow(10.0, dbfs / 20.0);
}

// Gives the tests the signal on which a call meter looks at the microphone again. The room is
// changed first and touch() called after, so that the meter reads the new state.
class TestEngine : public CallKitSeam
{
public:
    void touch() { Q_EMIT changed(); }
};

// Opens through the media stack, or fails every open.
class MediaOpener : public LocalMediaSource
{
public:
    MediaStackChannel channel;
    bool fail = false;
    QStringList order;
    // The options and the device id are noted before the failure is raised, so a failed open shows
    // in order too. The body is a coroutine, so the error reaches the caller when it awaits the
    // task and not at the call itself.
    QCoro::Task<std::shared_ptr<LocalAudioTrack>>
    openMicrophone(QString deviceId, RoomOptions::AudioCapture options) override
    {
        lastOptions = options;
        order << QStringLiteral("open ") + deviceId;
        if (fail)
            throw RoomError(RoomErrorKind::Other, QStringLiteral("no device"),
                            QStringLiteral("noDevice"));
        QCoro::Task<std::shared_ptr<LocalAudioTrack>> opening =
            channel.openMicrophone(deviceId, options);
        co_return co_await std::move(opening);
    }
    // Video opens finish at once with a null track, since the meter asks for microphones only.
    QCoro::Task<std::shared_ptr<LocalVideoTrack>> openCamera(QString,
                                                             RoomOptions::VideoCapture) override
    {
        co_return std::shared_ptr<LocalVideoTrack>();
    }
    QCoro::Task<std::shared_ptr<LocalVideoTrack>> openScreen(QString,
                                                             RoomOptions::VideoCapture) override
    {
        co_return std::shared_ptr<LocalVideoTrack>();
    }
    RoomOptions::AudioCapture lastOptions;
};
} // namespace

// The rig is built anew for every test and data row, while the clock, engine and opener are
// members that live through the whole run. Each meter is a local of its test and so is destroyed
// before cleanup() takes away the rig it points into.
class TstMicLevelSource : public QObject
{
    Q_OBJECT
    std::unique_ptr<CallDevicesRig> rig;
    // Time moves only when a test advances it, so a meter takes its next reading exactly when
    // asked to. It is not reset between tests, which is why they only ever step it forward by a
    // period.
    ManualClock clock;
    TestEngine engine;
    MediaOpener opener;

    // Microphone opens the media stack has received.
    int opens() const
    {
        return int(rig->stack->calls().filter(QStringLiteral("microphone.start")).size());
    }

    // Everything is handed over by pointer and stays owned by the fixture or the rig. Without an
    // argument the room function returns null, which is what the preview meters here get.
    MicLevelDeps deps(Room *room = nullptr)
    {
        MicLevelDeps d;
        d.room = [room] { return room; };
        d.engine = &engine;
        d.hardware = rig->hardware.get();
        d.media = &opener;
        d.clock = &clock;
        d.reportError = rig->reporter();
        return d;
    }

private Q_SLOTS:
    void init()
    {
        // The opener outlives the test, so its failure switch and its log are put back by hand.
        // Otherwise failureShowsUnavailable would break whatever ran after it.
        rig = std::make_unique<CallDevicesRig>();
        opener.fail = false;
        opener.order.clear();
    }
    void cleanup() { rig.reset(); }

    // The level is the largest value, held within 0 to 1, with 0 for an empty list. The row with a
    // NaN puts it first on purpose: a plain running maximum that starts from the first value would
    // keep the NaN, as comparing anything with it is false.
    void levelOfValues_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("level");
        QTest::newRow("largest") << QList<double>{0.1, 0.6, 0.3} << 0.6;
        QTest::newRow("above one") << QList<double>{0.2, 1.7} << 1.0;
        QTest::newRow("all negative") << QList<double>{-0.5, -1.0} << 0.0;
        QTest::newRow("empty") << QList<double>{} << 0.0;
        QTest::newRow("not a number") << QList<double>{qQNaN(), 0.25} << 0.25;
    }
    void levelOfValues()
    {
        QFETCH(QList<double>, values);
        QFETCH(double, level);
        QCOMPARE(LiveKitMicLevelSource::levelOf(values), level);
    }

    void callFollowsTheMicrophone()
    {
        FakeRoom room;
        room.setLocalIdentity(QStringLiteral("me"));
        wait(room.connect(QStringLiteral("wss://x"), QStringLiteral("t"), {}));
        LiveKitMicLevelSource meter(CallDeviceSurface::call, deps(&room));
        // Before start() there is no message, even though no microphone is published yet. The hint
        // appears only once the meter runs.
        QVERIFY(!meter.status());
        wait(meter.start());
        QCOMPARE(meter.status(), std::optional<QString>("Turn on the microphone to test it."));
        QCOMPARE(meter.level(), 0.0);
        QVERIFY(!meter.isAttached());

        // Published but muted: the capture goes on, the meter shows nothing.
        wait(room.setMicrophoneEnabled(true));
        // The publication exists only after the microphone was enabled once, so its sid can't be
        // read earlier.
        const QString sid =
            room.localParticipant()->publicationBySource(TrackSource::Microphone)->sid();
        // A loud signal is set before muting, so the zero level below comes from the mute and not
        // from silence.
        room.setSenderStats(sid, AudioSenderStats{4000, 20, fromDbfs(-12)});
        wait(room.setMicrophoneEnabled(false));
        engine.touch();
        QTRY_COMPARE(meter.status(), std::optional<QString>("Unmute to test the microphone."));
        clock.advance(AudioVisualizer::kPeriodMs);
        // One turn of the event loop lets a reading caused by the clock arrive. Without it the
        // zero would be checked before the meter had a chance to get it wrong.
        QTest::qWait(0);
        QCOMPARE(meter.level(), 0.0);

        // Unmuted: live level without starting again.
        wait(room.setMicrophoneEnabled(true));
        engine.touch();
        QTRY_VERIFY(!meter.status());
        QVERIFY(meter.isAttached());
        // The level is the captured audio's, as the sender's statistics read
        // it, not the level the server reports for the speaker.
        QSignalSpy levels(&meter, &LiveKitMicLevelSource::levelChanged);
        room.setSpeakers({QStringLiteral("me")});
        // The two sources must differ for the next check to mean anything: if the server also
        // reported 0.8, a meter following the wrong one would pass.
        QVERIFY(room.localParticipant()->audioLevel() != 0.8);
        clock.advance(AudioVisualizer::kPeriodMs);
        // The statistics still hold -12 dBFS from before the mute, and on a scale that starts at
        // -60 this is (60 - 12) / 60 = 0.8.
        QTRY_COMPARE(meter.level(), 0.8);
        QVERIFY(levels.count() >= 1);
        room.setSenderStats(sid, AudioSenderStats{4000, 20, fromDbfs(-30)});
        clock.advance(AudioVisualizer::kPeriodMs);
        // -30 dBFS is halfway up the scale: (60 - 30) / 60 = 0.5.
        QTRY_COMPARE(meter.level(), 0.5);

        // A call meter owns no capture.
        QVERIFY(!meter.ownedTrack());
        wait(meter.stop());
        QVERIFY(!meter.isAttached());
        QCOMPARE(meter.level(), 0.0);
        // Stopped: the engine's changes are no longer followed.
        wait(room.setMicrophoneEnabled(false));
        engine.touch();
        // There is no signal to wait for when nothing should happen, so a short fixed wait gives a
        // wrong reaction time to show. A meter still listening would now ask to unmute.
        QTest::qWait(10);
        QVERIFY(!meter.status());
        QVERIFY(rig->errors.isEmpty());
        // The rig's media stack saw no open during the whole call, which confirms that the meter
        // only listened to the track the room had published.
        QVERIFY(rig->stack->calls().filter(QStringLiteral("microphone.start")).isEmpty());
    }

    void previewOwnsOneCapture()
    {
        // The list of inputs has to be filled first, because at(1) below requires an entry at that
        // index.
        wait(rig->hardware->enumerateDevices());
        rig->hardware->selectAudioInput(
            rig->hardware->devicesOfKind(MediaDevice::kAudioInput).at(1));
        LiveKitMicLevelSource meter(CallDeviceSurface::preview, deps());
        wait(meter.start());
        QVERIFY(meter.ownedTrack());
        QCOMPARE(meter.ownedTrack()->deviceId(), QStringLiteral("mic-usb"));
        QCOMPARE(rig->stack->runningCaptures(), 1);
        QVERIFY(!meter.status());
        // The meter opens the microphone with the voice processing on and the high-pass filter
        // off. The opener keeps the options of its latest open, so this must be read before the
        // restart.
        QVERIFY(opener.lastOptions.noiseSuppression && opener.lastOptions.echoCancellation &&
                opener.lastOptions.autoGainControl && opener.lastOptions.typingNoiseDetection &&
                !opener.lastOptions.highPassFilter);
        rig->stack->setToneLevel(fromDbfs(-24));
        clock.advance(AudioVisualizer::kPeriodMs);
        // -24 dBFS gives (60 - 24) / 60 = 0.6.
        QTRY_COMPARE(meter.level(), 0.6);

        // Another microphone: the capture is replaced by one on it.
        rig->hardware->selectAudioInput(
            rig->hardware->devicesOfKind(MediaDevice::kAudioInput).at(0));
        // The selection is made first and restart() then opens what is selected at that moment. A
        // count of one running capture afterwards means that the old one was stopped and not just
        // forgotten.
        wait(meter.restart());
        QCOMPARE(meter.ownedTrack()->deviceId(), QStringLiteral("mic-default"));
        QCOMPARE(rig->stack->runningCaptures(), 1);
        QCOMPARE(opener.order, (QStringList{"open mic-usb", "open mic-default"}));

        wait(meter.stop());
        QVERIFY(!meter.ownedTrack());
        QCOMPARE(rig->stack->runningCaptures(), 0);
        QCOMPARE(meter.level(), 0.0);
        QVERIFY(rig->errors.isEmpty());
    }

    // Both meters read a capture's amplitude and show it on a scale even in
    // decibels from 60 dB below full scale: ordinary speech (about -12 dBFS)
    // lights four of the five bars, not the first one only.
    void barsFollowTheDecibelScale_data()
    {
        QTest::addColumn<bool>("inCall");
        QTest::addColumn<double>("dbfs");
        QTest::addColumn<int>("bars");
        // The level is (dBFS + 60) / 60 held within 0 to 1, and the bars are five times that,
        // rounded. For -40 this is 0.33, then 1.67, so two bars; for -3 it is 0.95, then 4.75, so
        // five; -70 lies below the scale and lights none.
        const struct
        {
            const char *name;
            double dbfs;
            int bars;
        } rows[] = {{"-70 dBFS", -70, 0}, {"-40 dBFS", -40, 2}, {"-24 dBFS", -24, 3},
                    {"-12 dBFS", -12, 4}, {"-3 dBFS", -3, 5},   {"full scale", 0, 5}};
        for (bool inCall : {false, true}) {
            for (const auto &r : rows) {
                // Both surfaces use the same rows, so the surface goes into the name to keep the
                // data tags apart.
                const QByteArray name =
                    QByteArray(inCall ? "call " : "preview ") + QByteArray(r.name);
                QTest::newRow(name.constData()) << inCall << r.dbfs << r.bars;
            }
        }
    }
    void barsFollowTheDecibelScale()
    {
        QFETCH(bool, inCall);
        QFETCH(double, dbfs);
        QFETCH(int, bars);
        // Declared before the meter, and so destroyed after it, because a call meter reaches the
        // room through its pointer.
        FakeRoom room;
        std::unique_ptr<LiveKitMicLevelSource> meter;
        // The same loudness enters by two routes: as the sender's statistics of a published track
        // in a call, and as the tone of the fake capture on the preview. Both are set before
        // start(), so the first reading already has them.
        if (inCall) {
            room.setLocalIdentity(QStringLiteral("me"));
            wait(room.connect(QStringLiteral("wss://x"), QStringLiteral("t"), {}));
            wait(room.setMicrophoneEnabled(true));
            const QString sid =
                room.localParticipant()->publicationBySource(TrackSource::Microphone)->sid();
            room.setSenderStats(sid, AudioSenderStats{4000, 20, fromDbfs(dbfs)});
            meter = std::make_unique<LiveKitMicLevelSource>(CallDeviceSurface::call, deps(&room));
        } else {
            wait(rig->hardware->enumerateDevices());
            rig->stack->setToneLevel(fromDbfs(dbfs));
            meter = std::make_unique<LiveKitMicLevelSource>(CallDeviceSurface::preview, deps());
        }
        wait(meter->start());
        QVERIFY(meter->isAttached());
        QSignalSpy levels(meter.get(), &LiveKitMicLevelSource::levelChanged);
        clock.advance(AudioVisualizer::kPeriodMs);
        // A silent row stays at the level 0 it began with, so no change is signalled and waiting
        // for one would time out. It gets a short fixed wait instead.
        if (bars > 0)
            QTRY_VERIFY(levels.count() >= 1);
        else
            QTest::qWait(20);
        // The first change may have passed before this widget exists, so it starts from the
        // current level and is connected only for later ones.
        CallAudioLevel shown(meter->level());
        QObject::connect(meter.get(), &LiveKitMicLevelSource::levelChanged, &shown,
                         &CallAudioLevel::setLevel);
        QCOMPARE(CallAudioLevel::lit(shown.level()), bars);
        QCOMPARE(shown.accessibleDescription(), QStringLiteral("%1 of 5").arg(bars));
        wait(meter->stop());
        QVERIFY(rig->errors.isEmpty());
    }

    void stopWhileCreatingReleases()
    {
        // Held opens reach the stack and are counted, but stay unanswered until
        // releaseHeldOpens(). This keeps the meter in the middle of creating its capture for as
        // long as the test needs.
        rig->stack->setHoldOpens(true);
        LiveKitMicLevelSource meter(CallDeviceSurface::preview, deps());
        bool started = false;
        // As the coroutine outlives the closure, the meter and the flag are passed as arguments
        // and not captured.
        auto start = [](LiveKitMicLevelSource *m, bool *done) -> QCoro::Task<> {
            co_await m->start();
            *done = true;
        }(&meter, &started);
        QTRY_COMPARE(opens(), 1);
        QCOMPARE(opener.order, QStringList{"open "});
        bool stopped = false;
        auto stop = [](LiveKitMicLevelSource *m, bool *done) -> QCoro::Task<> {
            co_await m->stop();
            *done = true;
        }(&meter, &stopped);
        // stop() does not overtake the start: it waits behind the open that is still held, so
        // neither may be done yet.
        QVERIFY(!started && !stopped);
        rig->stack->releaseHeldOpens();
        QTRY_VERIFY(stopped);
        // Checked without waiting, because steps finish in the order asked for: once the stop is
        // done, the start must be too.
        QVERIFY(started);
        QVERIFY(!meter.ownedTrack());
        QTRY_COMPARE(rig->stack->runningCaptures(), 0);
        QVERIFY(!meter.isAttached());
        QVERIFY(rig->errors.isEmpty());
    }

    void stepsRunInOrder()
    {
        rig->stack->setHoldOpens(true);
        LiveKitMicLevelSource meter(CallDeviceSurface::preview, deps());
        QStringList done;
        // Takes the task by value and moves it into its own frame, so the step stays alive while
        // it is awaited. The name is logged only after the step has ended, which makes the list a
        // record of the order of completion.
        auto note = [](QCoro::Task<> t, QStringList *log, QString name) -> QCoro::Task<> {
            co_await std::move(t);
            *log << name;
        };
        auto a = note(meter.start(), &done, QStringLiteral("start"));
        auto b = note(meter.restart(), &done, QStringLiteral("restart"));
        // Two steps were asked for but only one open has arrived, since the restart waits for the
        // start to finish.
        QTRY_COMPARE(opens(), 1);
        QVERIFY(done.isEmpty());
        rig->stack->releaseHeldOpens();
        // The restart's teardown ran, and its new capture is held in turn.
        QTRY_COMPARE(opens(), 2);
        QCOMPARE(done, QStringList{"start"});
        // The first capture is already stopped and the second is not yet answered, so at this
        // moment none runs.
        QCOMPARE(rig->stack->runningCaptures(), 0);
        // Asked for while the restart's open is held, so the stop queues behind it and the log
        // must not grow until the next release.
        auto c = note(meter.stop(), &done, QStringLiteral("stop"));
        QCOMPARE(done, QStringList{"start"});
        rig->stack->releaseHeldOpens();
        QTRY_COMPARE(done.size(), 3);
        // The steps ran one after the other: each capture was stopped before
        // the next began, and the one that arrived after the stop was released.
        QTRY_COMPARE(rig->stack->runningCaptures(), 0);
        // Only the part before the first space is kept, which drops the arguments and leaves the
        // bare sequence of starts and stops to compare.
        QStringList captures;
        for (const QString &call : rig->stack->calls())
            if (call.startsWith(QStringLiteral("microphone.start")) ||
                call.startsWith(QStringLiteral("microphone.stop")))
                captures << call.section(u' ', 0, 0);
        QCOMPARE(captures, (QStringList{"microphone.start", "microphone.stop", "microphone.start",
                                        "microphone.stop"}));
        QVERIFY(!meter.ownedTrack());
    }

    void failureShowsUnavailable()
    {
        // The opener throws before it reaches the media stack. start() must still end normally:
        // the error becomes the status text and a single report carrying the surface, and is not
        // thrown at the caller.
        opener.fail = true;
        LiveKitMicLevelSource meter(CallDeviceSurface::preview, deps());
        wait(meter.start());
        QCOMPARE(meter.status(), std::optional<QString>("Level meter unavailable."));
        QCOMPARE(meter.level(), 0.0);
        QCOMPARE(rig->errors.size(), 1);
        QCOMPARE(rig->errors.at(0).second,
                 (ZelEventParameters{{"surface", QStringLiteral("preview")}}));
        // Stopping after a failed start must finish as well, although there is no capture to
        // release.
        wait(meter.stop());
    }
};

QTEST_MAIN(TstMicLevelSource)
#include "tst_mic_level_source.moc"
