// A participant's client info read from its attributes, and the media
// statistics sampled from its tracks in a scripted room.
#include "core/callkit/support/participant_info.h"
#include "core/callkit/support/participant_media_stats.h"

#include "fake_room.h"
#include "receiver_stats.h"
#include "utils/clock.h"
#include "wait_task.h"

#include <QtTest>

using namespace zel;

// Both enums travel through QTest data columns as QVariant values, which QFETCH can only read back
// for types known to the meta-type system.
Q_DECLARE_METATYPE(zel::ParticipantKind)
Q_DECLARE_METATYPE(zel::ParticipantDevice)

namespace {

using Opt = std::optional<QString>;

// Builds the attribute map from UTF-8 literals. An empty value still inserts its key, so a row can
// tell an attribute that is present but empty from one that is missing.
RoomAttributes attrs(std::initializer_list<std::pair<const char *, const char *>> pairs)
{
    RoomAttributes out;
    for (const auto &[k, v] : pairs)
        out.insert(QString::fromUtf8(k), QString::fromUtf8(v));
    return out;
}

// A remote participant with a microphone and a camera, both subscribed.
struct Rig
{
    ManualClock clock;
    FakeRoom room;
    // Not owned here: the room deletes the participant on removeRemote(), after which this pointer
    // dangles unless the test clears it.
    RemoteParticipant *remote;
    TrackPublicationPtr mic;
    TrackPublicationPtr camera;
    // Built from the clock, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    ParticipantStatsSampler sampler{clock};

    Rig()
    {
        remote = room.addRemote(QStringLiteral("ana"));
        mic = room.publishRemote(QStringLiteral("ana"), QStringLiteral("TR_mic"),
                                 TrackSource::Microphone);
        camera = room.publishRemote(QStringLiteral("ana"), QStringLiteral("TR_cam"),
                                    TrackSource::Camera);
    }
    // Runs one whole sampling to its end before returning. A failure inside the coroutine comes
    // out of this call as an exception, which failureReachesTheCaller relies on.
    std::optional<ParticipantMediaStats> sample() { return zeltest::wait(sampler.sample(*remote)); }
    // Counts the statistics requests in the room's call log since the rig was built. The count
    // only grows, so a test compares it with an earlier value or with the total it expects.
    int statsCalls() const { return int(room.calls().count(QStringLiteral("stats"))); }
};

} // namespace

// The table-driven slots check the pure conversions one value at a time. The sampling slots each
// build a fresh Rig, because the sampler remembers the last byte count and time between samples
// and that memory must not leak from one test into the next.
class TstParticipantInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The SIP and agent rows carry attributes that would give another device, or none at all, to
    // show that the kind decides before any attribute is looked at.
    void device_data()
    {
        QTest::addColumn<ParticipantKind>("kind");
        QTest::addColumn<RoomAttributes>("attributes");
        QTest::addColumn<ParticipantDevice>("device");
        // In the rows below, std is this kind and not the namespace.
        const auto std = ParticipantKind::Standard;
        QTest::newRow("sip whatever it says")
            << ParticipantKind::Sip << attrs({{"zel.client", "windows"}})
            << ParticipantDevice::phone;
        QTest::newRow("agent whatever it says")
            << ParticipantKind::Agent << attrs({{"zel.client", "ios"}, {"zel.form", "tablet"}})
            << ParticipantDevice::agent;
        QTest::newRow("sip without attributes")
            << ParticipantKind::Sip << RoomAttributes() << ParticipantDevice::phone;
        QTest::newRow("ios tablet") << std << attrs({{"zel.client", "ios"}, {"zel.form", "tablet"}})
                                    << ParticipantDevice::ipad;
        QTest::newRow("ios phone") << std << attrs({{"zel.client", "ios"}, {"zel.form", "phone"}})
                                   << ParticipantDevice::iphone;
        // Without a form the phone is assumed; only the exact word tablet selects the tablet
        // device.
        QTest::newRow("ios without form")
            << std << attrs({{"zel.client", "ios"}}) << ParticipantDevice::iphone;
        QTest::newRow("android phone")
            << std << attrs({{"zel.client", "android"}, {"zel.form", "phone"}})
            << ParticipantDevice::androidPhone;
        QTest::newRow("android tablet")
            << std << attrs({{"zel.client", "android"}, {"zel.form", "tablet"}})
            << ParticipantDevice::androidTablet;
        // The form is compared case-sensitively, and a word that doesn't match falls back to the
        // phone instead of making the device unknown.
        QTest::newRow("Tablet is no tablet")
            << std << attrs({{"zel.client", "android"}, {"zel.form", "Tablet"}})
            << ParticipantDevice::androidPhone;
        QTest::newRow("macos") << std << attrs({{"zel.client", "macos"}}) << ParticipantDevice::mac;
        QTest::newRow("windows desktop")
            << std << attrs({{"zel.client", "windows"}, {"zel.form", "desktop"}})
            << ParticipantDevice::windows;
        QTest::newRow("linux") << std << attrs({{"zel.client", "linux"}})
                               << ParticipantDevice::linuxDesktop;
        QTest::newRow("web") << std << attrs({{"zel.client", "web"}}) << ParticipantDevice::web;
        QTest::newRow("Windows is case-sensitive")
            << std << attrs({{"zel.client", "Windows"}}) << ParticipantDevice::unknown;
        QTest::newRow("other word")
            << std << attrs({{"zel.client", "beos"}}) << ParticipantDevice::unknown;
        QTest::newRow("empty word")
            << std << attrs({{"zel.client", ""}}) << ParticipantDevice::unknown;
        // The form alone settles nothing: without a client word the device stays unknown, even for
        // a tablet.
        QTest::newRow("no zel.client") << std << attrs({{"zel.form", "tablet"}, {"zel.app", "1.0"}})
                                       << ParticipantDevice::unknown;
        // A kind other than SIP or agent gets no fixed device and is read from the attributes just
        // like a standard participant.
        QTest::newRow("other kind reads attributes")
            << ParticipantKind::Other << attrs({{"zel.client", "windows"}})
            << ParticipantDevice::windows;
    }
    void device()
    {
        QFETCH(ParticipantKind, kind);
        QFETCH(RoomAttributes, attributes);
        QFETCH(ParticipantDevice, device);
        // Compares through participantDeviceName(), so the naming runs for each row as well. Two
        // devices are told apart here only by their names, so a new device needs a name of its own
        // for its row to prove anything.
        QCOMPARE(participantDeviceName(ParticipantInfo::of(attributes, kind).device),
                 participantDeviceName(device));
    }

    void deviceOfNoWords()
    {
        // deviceOf() works on the two words alone, without a kind. Here they are absent
        // altogether, whereas the table above also covers a client word that is present but empty.
        QCOMPARE(ParticipantInfo::deviceOf(std::nullopt, std::nullopt), ParticipantDevice::unknown);
        QCOMPARE(ParticipantInfo::deviceOf(QStringLiteral("ios"), std::nullopt),
                 ParticipantDevice::iphone);
        QCOMPARE(ParticipantInfo::deviceOf(std::nullopt, QStringLiteral("tablet")),
                 ParticipantDevice::unknown);
    }

    void region_data()
    {
        // A region counts only as exactly two capital letters. Nothing is trimmed, cut or
        // upper-cased to make it fit: "DE " and "de" give no region instead of DE.
        QTest::addColumn<RoomAttributes>("attributes");
        QTest::addColumn<QString>("region"); // empty: none
        QTest::newRow("DE") << attrs({{"zel.region", "DE"}}) << QStringLiteral("DE");
        QTest::newRow("small letters") << attrs({{"zel.region", "de"}}) << QString();
        QTest::newRow("three letters") << attrs({{"zel.region", "DEU"}}) << QString();
        QTest::newRow("one letter") << attrs({{"zel.region", "D"}}) << QString();
        QTest::newRow("mixed case") << attrs({{"zel.region", "De"}}) << QString();
        QTest::newRow("digits") << attrs({{"zel.region", "D1"}}) << QString();
        QTest::newRow("trailing blank") << attrs({{"zel.region", "DE "}}) << QString();
        QTest::newRow("empty") << attrs({{"zel.region", ""}}) << QString();
        QTest::newRow("missing") << RoomAttributes() << QString();
    }
    void region()
    {
        QFETCH(RoomAttributes, attributes);
        QFETCH(QString, region);
        const ParticipantInfo info = ParticipantInfo::of(attributes, ParticipantKind::Standard);
        // An empty cell stands for std::nullopt, so a region that was set to an empty string would
        // fail the row.
        QCOMPARE(info.region, region.isEmpty() ? Opt() : Opt(region));
    }

    void appVersion_data()
    {
        QTest::addColumn<RoomAttributes>("attributes");
        QTest::addColumn<QString>("version"); // empty: none
        QTest::newRow("version") << attrs({{"zel.app", "3.4.1"}}) << QStringLiteral("3.4.1");
        QTest::newRow("empty") << attrs({{"zel.app", ""}}) << QString();
        // Another attribute is present here, so the row shows that the version comes from its own
        // key and not from whatever the map holds.
        QTest::newRow("missing") << attrs({{"zel.client", "web"}}) << QString();
    }
    void appVersion()
    {
        QFETCH(RoomAttributes, attributes);
        QFETCH(QString, version);
        // The version is read for SIP participants too; only the device is fixed.
        const ParticipantInfo info = ParticipantInfo::of(attributes, ParticipantKind::Sip);
        QCOMPARE(info.appVersion, version.isEmpty() ? Opt() : Opt(version));
    }

    void flagOf_data()
    {
        // Each letter becomes the regional indicator symbol at 0x1F1E6 plus its distance from A.
        // For DE, D is 3 further on, giving 0x1F1E9, and E is 4 further on, giving 0x1F1EA. The AZ
        // row covers both ends of the range.
        QTest::addColumn<QString>("region");
        QTest::addColumn<QList<uint>>("codePoints");
        QTest::newRow("DE") << QStringLiteral("DE") << QList<uint>{0x1F1E9, 0x1F1EA};
        // flagOf() accepts small letters, unlike the reading of the region attribute, which
        // rejects them.
        QTest::newRow("upper-cased") << QStringLiteral("de") << QList<uint>{0x1F1E9, 0x1F1EA};
        QTest::newRow("US") << QStringLiteral("US") << QList<uint>{0x1F1FA, 0x1F1F8};
        QTest::newRow("AZ ends") << QStringLiteral("AZ") << QList<uint>{0x1F1E6, 0x1F1FF};
    }
    void flagOf()
    {
        QFETCH(QString, region);
        QFETCH(QList<uint>, codePoints);
        const QString flag = ParticipantInfo::flagOf(region);
        QCOMPARE(flag.toUcs4(), codePoints);
        QCOMPARE(flag.size(), 4); // two symbols outside the basic plane
    }

    void lossOf_data()
    {
        // The loss is the lost share of all packets expected, and received doesn't include the
        // lost ones: 1 lost and 3 received is 1 of 4, so 25 percent, not 33.
        QTest::addColumn<qint64>("lost");     // -1: missing
        QTest::addColumn<qint64>("received"); // -1: missing
        QTest::addColumn<double>("percent");  // -1: none
        QTest::newRow("2 of 98") << qint64(2) << qint64(98) << 2.0;
        // With no packets at all there is nothing to divide by, so the result is none and not 0
        // percent. The next row, with 100 received, does give a true 0.
        QTest::newRow("0 of 0") << qint64(0) << qint64(0) << -1.0;
        QTest::newRow("none lost") << qint64(0) << qint64(100) << 0.0;
        QTest::newRow("1 of 3") << qint64(1) << qint64(3) << 25.0;
        QTest::newRow("all lost") << qint64(5) << qint64(0) << 100.0;
        QTest::newRow("lost missing") << qint64(-1) << qint64(98) << -1.0;
        QTest::newRow("received missing") << qint64(2) << qint64(-1) << -1.0;
    }
    void lossOf()
    {
        QFETCH(qint64, lost);
        QFETCH(qint64, received);
        QFETCH(double, percent);
        // Turns the -1 of the table into a missing figure; 0 stays a real count.
        auto opt = [](qint64 v) { return v < 0 ? std::optional<qint64>() : std::optional(v); };
        const std::optional<double> got = ParticipantMediaStats::lossOf(opt(lost), opt(received));
        if (percent < 0) {
            QVERIFY(!got);
        } else {
            // Checked before the value is read, since dereferencing an empty optional is
            // undefined.
            QVERIFY(got);
            QCOMPARE(*got, percent);
        }
    }

    void codecName_data()
    {
        QTest::addColumn<QString>("mime");
        // Kept apart from the text because an empty MIME type and a missing one are separate
        // inputs, and the mime column is an empty string for both.
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("name"); // empty: none
        QTest::newRow("audio/opus")
            << QStringLiteral("audio/opus") << true << QStringLiteral("Opus");
        // Nothing follows the slash, so there is no name; an empty name is never reported as a
        // value.
        QTest::newRow("ends in slash") << QStringLiteral("x/") << true << QString();
        QTest::newRow("no slash") << QStringLiteral("opus") << true << QStringLiteral("Opus");
        // The name is what follows the last slash, with its first letter raised: a/b/red gives
        // Red, not B/red. The remaining letters stay as they are, as the VP8 row shows.
        QTest::newRow("last slash") << QStringLiteral("a/b/red") << true << QStringLiteral("Red");
        QTest::newRow("capitals kept")
            << QStringLiteral("video/VP8") << true << QStringLiteral("VP8");
        QTest::newRow("empty") << QString() << true << QString();
        QTest::newRow("missing") << QString() << false << QString();
    }
    void codecName()
    {
        QFETCH(QString, mime);
        QFETCH(bool, present);
        QFETCH(QString, name);
        QCOMPARE(ParticipantMediaStats::codecName(present ? Opt(mime) : Opt()),
                 name.isEmpty() ? Opt() : Opt(name));
    }

    // --- sampling

    void firstSampleHasNoBitRate()
    {
        Rig rig;
        rig.room.setAudioStats(QStringLiteral("TR_mic"),
                               audio(2, 98, 0.0123, QStringLiteral("audio/opus")));
        rig.room.setVideoStats(QStringLiteral("TR_cam"), video(250'000, 29.7, 1280, 720));
        // Moves the clock off its start at 0, so the remembered time of 500 can't be mistaken for
        // an untouched one.
        rig.clock.advance(500);
        const auto stats = rig.sample();
        QVERIFY(stats);
        QCOMPARE(stats->codec, Opt(QStringLiteral("Opus")));
        QVERIFY(stats->jitterMs);
        // The jitter arrives in seconds and is reported in milliseconds, 0.0123 becoming 12.3. The
        // tolerance allows for floating-point rounding in that conversion.
        QVERIFY(qAbs(*stats->jitterMs - 12.3) < 1e-9);
        QCOMPARE(stats->lossPercent, std::optional(2.0));
        QCOMPARE(stats->frameWidth, std::optional(1280));
        QCOMPARE(stats->frameHeight, std::optional(720));
        QCOMPARE(stats->framesPerSecond, std::optional(29.7));
        // A bit rate needs two byte counts. This sample only stores the first one, together with
        // its time.
        QVERIFY(!stats->bitrateKbps);
        QCOMPARE(rig.sampler.lastBytes(), std::optional<qint64>(250'000));
        QCOMPARE(rig.sampler.lastAt(), std::optional<qint64>(500));
    }

    void bitRate_data()
    {
        // The rate is the growth in bytes times 8, divided by the elapsed milliseconds, which
        // gives kilobits per second directly: 250'000 more bytes in 2000 ms is 2'000'000 / 2000 =
        // 1000.
        QTest::addColumn<QList<qint64>>("bytes");  // per sample
        QTest::addColumn<QList<qint64>>("gapsMs"); // before each sample after the first
        QTest::addColumn<QList<double>>("kbps");   // -1: none
        QTest::newRow("250k then 500k in 2 s")
            << QList<qint64>{250'000, 500'000} << QList<qint64>{2000} << QList<double>{-1, 1000};
        // A falling count gives no rate but still replaces the remembered one. The last sample
        // therefore measures 350'000 - 100'000 over 2 s, again 1000; against the old 500'000 it
        // would have looked like another drop.
        QTest::newRow("a drop, then measured from the lower count")
            << QList<qint64>{250'000, 500'000, 100'000, 350'000} << QList<qint64>{2000, 2000, 2000}
            << QList<double>{-1, 1000, -1, 1000};
        // A gap of zero would mean dividing by zero, so there is no rate.
        QTest::newRow("no time passed")
            << QList<qint64>{250'000, 500'000} << QList<qint64>{0} << QList<double>{-1, -1};
        // No growth over a real gap is a measured rate of 0, which differs from having no rate.
        QTest::newRow("same count")
            << QList<qint64>{250'000, 250'000} << QList<qint64>{1000} << QList<double>{-1, 0};
        // A first count of 0 is remembered like any other: 125'000 * 8 / 500 = 2000.
        QTest::newRow("uneven gap")
            << QList<qint64>{0, 125'000} << QList<qint64>{500} << QList<double>{-1, 2000};
    }
    void bitRate()
    {
        QFETCH(QList<qint64>, bytes);
        QFETCH(QList<qint64>, gapsMs);
        QFETCH(QList<double>, kbps);
        Rig rig;
        for (int i = 0; i < bytes.size(); ++i) {
            // There is one gap fewer than there are samples, so the gap before sample i sits at i
            // - 1.
            if (i > 0)
                rig.clock.advance(gapsMs[i - 1]);
            rig.room.setVideoStats(QStringLiteral("TR_cam"), video(bytes[i]));
            const auto stats = rig.sample();
            QVERIFY(stats);
            if (kbps[i] < 0) {
                // The message carries the sample's index, since one row checks several samples in
                // a loop.
                QVERIFY2(!stats->bitrateKbps, qPrintable(QString::number(i)));
            } else {
                QVERIFY2(stats->bitrateKbps, qPrintable(QString::number(i)));
                QCOMPARE(*stats->bitrateKbps, kbps[i]);
            }
            // The count moves forward on each sample, including those that gave no rate.
            QCOMPARE(rig.sampler.lastBytes(), std::optional(bytes[i]));
        }
    }

    void audioOnlySampleForgetsTheBytes()
    {
        Rig rig;
        rig.room.setAudioStats(QStringLiteral("TR_mic"),
                               audio(0, 10, 0.001, QStringLiteral("audio/opus")));
        rig.room.setVideoStats(QStringLiteral("TR_cam"), video(250'000));
        QVERIFY(rig.sample());
        // The camera is muted: the sample has audio only and no bytes to remember.
        rig.camera->applyMuted(true);
        rig.clock.advance(2000);
        const auto stats = rig.sample();
        QVERIFY(stats);
        QVERIFY(stats->codec);
        QVERIFY(!stats->frameWidth);
        QVERIFY(!stats->framesPerSecond);
        QVERIFY(!stats->bitrateKbps);
        // A sample that did yield audio still moves the time forward, but it clears the byte count
        // because no video track supplied one.
        QCOMPARE(rig.sampler.lastBytes(), std::nullopt);
        QCOMPARE(rig.sampler.lastAt(), std::optional<qint64>(2000));
        // So the camera's return starts the measurement again.
        rig.camera->applyMuted(false);
        rig.room.setVideoStats(QStringLiteral("TR_cam"), video(500'000));
        rig.clock.advance(2000);
        // Had the 250'000 from before the mute survived, the growth to 500'000 would have produced
        // a rate here.
        QVERIFY(!rig.sample()->bitrateKbps);
    }

    void nothingSubscribedKeepsTheMemory()
    {
        Rig rig;
        rig.room.setAudioStats(QStringLiteral("TR_mic"),
                               audio(0, 10, 0.001, QStringLiteral("audio/opus")));
        rig.room.setVideoStats(QStringLiteral("TR_cam"), video(250'000));
        rig.clock.advance(100);
        QVERIFY(rig.sample());
        // Taken after the first sample, so the comparison further down shows whether the second
        // one asked any track.
        const int asked = rig.statsCalls();

        // Only a muted camera and no subscribed audio.
        rig.mic->applySubscribed(false);
        rig.camera->applyMuted(true);
        rig.clock.advance(2000);
        // With no track eligible, the sample is none and leaves both the bytes and the time alone.
        // This differs from the audio-only case, which clears the bytes and moves the time.
        QCOMPARE(rig.sample(), std::nullopt);
        QCOMPARE(rig.statsCalls(), asked); // neither track was asked
        QCOMPARE(rig.sampler.lastBytes(), std::optional<qint64>(250'000));
        QCOMPARE(rig.sampler.lastAt(), std::optional<qint64>(100));

        // The next figures measure from the remembered sample.
        rig.camera->applyMuted(false);
        rig.room.setVideoStats(QStringLiteral("TR_cam"), video(750'000));
        rig.clock.advance(2000); // 4 s after the remembered sample
        const auto stats = rig.sample();
        QVERIFY(stats);
        // 500'000 more bytes over 4000 ms is 4'000'000 / 4000 = 1000. If the empty sample had
        // moved the remembered time, the gap would be 2000 ms and the rate 2000.
        QCOMPARE(stats->bitrateKbps, std::optional(1000.0));
        QVERIFY(!stats->codec); // the microphone is still unsubscribed
    }

    void tracksWithoutStatsGiveNone()
    {
        Rig rig; // nothing scripted: both tracks answer with no statistics
        rig.clock.advance(100);
        QCOMPARE(rig.sample(), std::nullopt);
        // Both tracks were asked and had nothing to say, unlike unsubscribed or muted video
        // tracks, which aren't asked at all. The outcome is the same: no sample, and nothing
        // remembered.
        QCOMPARE(rig.statsCalls(), 2);
        QCOMPARE(rig.sampler.lastAt(), std::nullopt);
        QCOMPARE(rig.sampler.lastBytes(), std::nullopt);
    }

    void firstTrackThatAnswersSupplies()
    {
        Rig rig;
        // A second microphone-like track (a screen share's audio) and a second camera-like
        // track (a screen share): the first without statistics is passed over.
        rig.room.publishRemote(QStringLiteral("ana"), QStringLiteral("TR_shareaudio"),
                               TrackSource::ScreenShareAudio);
        rig.room.publishRemote(QStringLiteral("ana"), QStringLiteral("TR_share"),
                               TrackSource::ScreenShare);
        rig.room.setAudioStats(QStringLiteral("TR_shareaudio"),
                               audio(1, 1, 0.002, QStringLiteral("audio/red")));
        rig.room.setVideoStats(QStringLiteral("TR_share"), video(1000, 5, 1920, 1080));
        auto stats = rig.sample();
        QVERIFY(stats);
        QCOMPARE(stats->codec, Opt(QStringLiteral("Red")));
        QCOMPARE(stats->frameWidth, std::optional(1920));
        // Two requests for audio and two for video: each search tried its first track, got nothing
        // and went on to the second.
        QCOMPARE(rig.statsCalls(), 4);

        // Once the first answers, the search stops there.
        rig.room.setAudioStats(QStringLiteral("TR_mic"),
                               audio(0, 5, 0.001, QStringLiteral("audio/opus")));
        rig.room.setVideoStats(QStringLiteral("TR_cam"), video(2000, 30, 640, 360));
        stats = rig.sample();
        QCOMPARE(stats->codec, Opt(QStringLiteral("Opus")));
        QCOMPARE(stats->frameWidth, std::optional(640));
        // Only two more requests on top of the four, one for each of audio and video. The shares
        // still have statistics but are no longer reached.
        QCOMPARE(rig.statsCalls(), 6);
    }

    void mutedAudioStillAsked()
    {
        // Only video skips a muted publication.
        Rig rig;
        rig.mic->applyMuted(true);
        rig.room.setAudioStats(QStringLiteral("TR_mic"),
                               audio(0, 5, 0.001, QStringLiteral("audio/opus")));
        const auto stats = rig.sample();
        QVERIFY(stats);
        QCOMPARE(stats->codec, Opt(QStringLiteral("Opus")));
    }

    void unknownFrameSizeIsNone()
    {
        Rig rig;
        // A frame size of 0x0 means the size isn't known and becomes none, while a rate of 0
        // frames per second is kept as a real figure.
        rig.room.setVideoStats(QStringLiteral("TR_cam"), video(10, 0, 0, 0));
        const auto stats = rig.sample();
        QVERIFY(stats);
        QVERIFY(!stats->frameWidth);
        QVERIFY(!stats->frameHeight);
        QCOMPARE(stats->framesPerSecond, std::optional(0.0));
        // The microphone has no scripted statistics, so the audio fields stay empty although the
        // sample as a whole exists.
        QVERIFY(!stats->codec && !stats->jitterMs && !stats->lossPercent);
    }

    void failureReachesTheCaller()
    {
        Rig rig;
        rig.room.setVideoStats(QStringLiteral("TR_cam"), video(250'000));
        QVERIFY(rig.sample());
        rig.room.script(QStringLiteral("stats"), FakeRoom::Mode::Fail);
        // Without this step the old and the new time would both be 0, and the last check couldn't
        // tell whether the failed sample had overwritten the memory.
        rig.clock.advance(2000);
        QVERIFY_THROWS_EXCEPTION(RoomError, rig.sample());
        // Still the time of the first, successful sample: a failing one throws before it changes
        // what is remembered.
        QCOMPARE(rig.sampler.lastAt(), std::optional<qint64>(0));
    }

    void participantMayLeaveWhileSampling()
    {
        Rig rig;
        rig.room.setVideoStats(QStringLiteral("TR_cam"), video(250'000));
        rig.room.script(QStringLiteral("stats"), FakeRoom::Mode::Hang);
        // Calls the sampler directly instead of rig.sample(), which would wait for an answer that
        // can't come until the test releases it.
        auto sampling = rig.sampler.sample(*rig.remote);
        bool done = false;
        std::optional<ParticipantMediaStats> result;
        // The task and both pointers are passed as parameters and not captured. A coroutine keeps
        // its parameters in its own frame, whereas captures would live in the temporary lambda,
        // which is gone once this statement ends.
        auto waiting = [](QCoro::Task<std::optional<ParticipantMediaStats>> task, bool *flag,
                          std::optional<ParticipantMediaStats> *out) -> QCoro::Task<> {
            *out = co_await std::move(task);
            *flag = true;
        }(std::move(sampling), &done, &result);
        // Waits until the sampling is suspended inside a statistics request, so that the removal
        // below falls between request and answer.
        QTRY_COMPARE(rig.room.hungCount(), 1);
        // A QPointer turns null when its object is destroyed, which lets the test prove the
        // deletion really happened.
        QPointer<RemoteParticipant> remote(rig.remote);
        rig.room.removeRemote(QStringLiteral("ana")); // gone from under the sample
        rig.remote = nullptr;
        // Deletes the participant now if the room only scheduled it with deleteLater(). Otherwise
        // it might still be alive when the answer arrives, and the test would prove nothing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!remote);
        // Must come before the release: the resumed sampling may ask the next track, and that
        // request would hang in its turn.
        rig.room.script(QStringLiteral("stats"), FakeRoom::Mode::Answer);
        rig.room.releaseHung();
        QTRY_VERIFY(done);
        QVERIFY(result);
        // The camera's figures still arrive, so after its first wait the sampling must not depend
        // on the participant object.
        QCOMPARE(result->frameWidth, std::optional(1280));
    }
};

// Creates a QCoreApplication without any GUI, which provides the event loop that the waiting and
// QTRY checks need.
QTEST_GUILESS_MAIN(TstParticipantInfo)
#include "tst_participant_info.moc"
