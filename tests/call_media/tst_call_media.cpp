// The call media component on its test devices: two sessions in one process,
// the first one's publisher connected to the second one's subscriber through
// in-memory signalling. What arrives is decoded and checked: the tone's
// frequency, the camera's colour, the silence of a muted microphone.
#include "call_media_link.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QtTest>

#include <chrono>

using namespace zel::media;
using zeltest::Link;
using zeltest::near;

namespace {

constexpr double kHeardLevel = 0.02;   // RMS of a tone that arrives
constexpr double kSilentLevel = 0.003; // RMS of what a muted microphone leaves
// The first negotiation of the process also loads the codecs' plug-ins, which
// takes over 10 s on a loaded machine with the sanitizers.
constexpr int kNegotiationMs = 30000;

qint64 steadyNowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What the process holds, from /proc: its threads (by name), descriptors and
// UDP sockets.
struct Held
{
    QStringList threads;
    int descriptors = 0;
    int udpSockets = 0;

    static Held now()
    {
        Held h;
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString &t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(t + QStringLiteral("/comm")));
            if (comm.open(QIODevice::ReadOnly))
                h.threads << QString::fromUtf8(comm.readAll()).trimmed();
        }
        h.threads.sort();
        QSet<QString> sockets;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
            ++h.descriptors;
            const QString target = fd.symLinkTarget().section(QLatin1Char('/'), -1);
            if (target.startsWith(QLatin1String("socket:[")))
                sockets << target.mid(8).chopped(1);
        }
        for (const char *table : {"/proc/self/net/udp", "/proc/self/net/udp6"}) {
            QFile f(QString::fromLatin1(table));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &line : f.readAll().split('\n')) {
                const QList<QByteArray> fields = line.simplified().split(' ');
                if (fields.size() > 9 && sockets.contains(QString::fromLatin1(fields[9])))
                    ++h.udpSockets;
            }
        }
        return h;
    }
    QString text() const
    {
        return QStringLiteral("%1 threads (%2), %3 descriptors, %4 UDP sockets")
            .arg(threads.size())
            .arg(threads.join(QLatin1Char(',')))
            .arg(descriptors)
            .arg(udpSockets);
    }
    bool operator==(const Held &o) const
    {
        return threads == o.threads && descriptors == o.descriptors && udpSockets == o.udpSockets;
    }
    // Holds nothing the other did not: each thread by name, and no more
    // descriptors or UDP sockets. A straggler of an earlier test that was
    // still ending when the other was taken may be gone now.
    bool within(const Held &o) const
    {
        QStringList left = o.threads;
        for (const QString &t : threads) {
            if (!left.removeOne(t))
                return false;
        }
        return descriptors <= o.descriptors && udpSockets <= o.udpSockets;
    }
};

AudioSendOptions microphone(const QString &deviceId, bool processing)
{
    AudioSendOptions o;
    o.deviceId = deviceId;
    o.echoCancellation = o.noiseSuppression = o.autoGainControl = o.highPassFilter = processing;
    return o;
}

} // namespace

class TstCallMedia : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void toneArrives_data();
    void toneArrives();
    void mutedMicrophoneSendsSilence();
    void colourArrivesAndFollowsTheCamera();
    void removingTracksStopsCaptures();
    void devicesMoveWhileTheCallRuns();
    void badSignallingIsRefused_data();
    void badSignallingIsRefused();
    void missingTestDeviceFailsThePublication();
    void aRefusedCameraLeavesNothingAndAShareAfterItArrives();
    void nothingIsLeftBehindPerCall();
};

void TstCallMedia::toneArrives_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("processing");
    QTest::addColumn<double>("expected");
    QTest::newRow("tone 440 Hz, no processing") << QStringLiteral("tone:440") << false << 440.0;
    QTest::newRow("tone 1 kHz, echo, noise and gain processing")
        << QStringLiteral("tone:1000") << true << 1000.0;
    QTest::newRow("on/off tone 660 Hz, processing") << QStringLiteral("pulse:660") << true << 660.0;
}

void TstCallMedia::toneArrives()
{
    QFETCH(QString, device);
    QFETCH(bool, processing);
    QFETCH(double, expected);
    Link link;
    QVERIFY(link.open());
    QString error;
    const int track = link.alice->addAudio(microphone(device, processing), &error);
    QVERIFY2(track > 0, qPrintable(error));
    link.alice->createOffer();
    QTRY_VERIFY_WITH_TIMEOUT(!link.alice->midOf(track).isEmpty(), kNegotiationMs);
    QTRY_COMPARE_WITH_TIMEOUT(link.alice->signalingState(Transport::Publisher),
                              QStringLiteral("stable"), kNegotiationMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        link.remoteTracks.contains(QStringLiteral("audio:") + link.alice->midOf(track)), 15000);
    // The output plays the tone: its strongest frequency, and a level that
    // only arriving sound reaches (the on/off tone is judged over its loud half).
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(link.heardFrequency() - expected) <= 10, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(link.heardLevel(500) > kHeardLevel, 5000);
    QVERIFY2(link.errors.isEmpty(), qPrintable(link.errors.join(QStringLiteral("; "))));
}

void TstCallMedia::mutedMicrophoneSendsSilence()
{
    Link link;
    QVERIFY(link.open());
    QString error;
    const int track = link.alice->addAudio(microphone(QStringLiteral("tone:523"), true), &error);
    QVERIFY2(track > 0, qPrintable(error));
    link.alice->createOffer();
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(link.heardFrequency() - 523) <= 10, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(link.heardLevel() > kHeardLevel, 5000);
    link.alice->setMuted(track, true);
    QTRY_VERIFY_WITH_TIMEOUT(link.heardLevel() < kSilentLevel, 3000);
    // A whole second of silence, so the sound found after unmuting is new.
    QTRY_VERIFY_WITH_TIMEOUT(firstLoudSample(link.bruno->recording(1000).samples, 0.02) < 0, 5000);
    // The capture goes on while muted, and unmuting brings the tone back.
    QCOMPARE(link.alice->captureCount(), 1);
    const qint64 unmutedAtUs = steadyNowUs();
    link.alice->setMuted(track, false);
    QTRY_VERIFY_WITH_TIMEOUT(link.heardLevel() > kHeardLevel, 5000);
    // The recording dates its samples on the steady clock: the tone starts
    // after the unmuting and before now.
    const OutputRecording r = link.bruno->recording(1000);
    const long onset = firstLoudSample(r.samples, 0.02);
    QVERIFY(onset > 0);
    const double startedAtUs = double(r.newestAtUs) - double(long(r.samples.size()) - onset) * 1e6 /
                                                          CallSession::kSampleRate;
    QVERIFY2(startedAtUs > double(unmutedAtUs),
             qPrintable(QStringLiteral("%1 us early").arg(double(unmutedAtUs) - startedAtUs)));
    QVERIFY(r.newestAtUs <= steadyNowUs());
}

void TstCallMedia::colourArrivesAndFollowsTheCamera()
{
    Link link;
    QVERIFY(link.open());
    VideoSendOptions camera;
    camera.deviceId = QStringLiteral("colour:#ff0000");
    camera.width = 320;
    camera.height = 180;
    camera.fps = 15;
    QString error;
    const int track = link.alice->addVideo(camera, &error);
    QVERIFY2(track > 0, qPrintable(error));
    // The own preview shows the capture before anything is negotiated.
    const QString local = QStringLiteral("local:%1").arg(track);
    QTRY_VERIFY_WITH_TIMEOUT(!link.alice->latestFrame(local).isNull(), 10000);
    const QImage preview = link.alice->latestFrame(local);
    QCOMPARE(preview.size(), QSize(320, 180));
    QVERIFY(near(preview.pixelColor(160, 90), Qt::red));

    link.alice->createOffer();
    QTRY_VERIFY_WITH_TIMEOUT(!link.alice->midOf(track).isEmpty(), kNegotiationMs);
    const QString remote = QStringLiteral("remote:") + link.alice->midOf(track);
    QTRY_VERIFY_WITH_TIMEOUT(near(link.centreOf(remote), Qt::red), 20000);
    QCOMPARE(link.bruno->latestFrame(remote).size(), QSize(320, 180));

    QVERIFY(link.alice->switchDevice(track, QStringLiteral("colour:#0000ff")));
    QTRY_VERIFY_WITH_TIMEOUT(near(link.centreOf(remote), Qt::blue), 10000);

    // Bruno stops decoding the track: its picture goes.
    link.bruno->setRemoteEnabled(link.alice->midOf(track), false);
    QVERIFY(link.bruno->latestFrame(remote).isNull());
    QTest::qWait(300);
    QVERIFY(link.bruno->latestFrame(remote).isNull());
}

// Another microphone takes over the running capture and another output the
// playback, with nothing negotiated again; a device that goes away leaves
// its capture silent.
void TstCallMedia::devicesMoveWhileTheCallRuns()
{
    Link link;
    QVERIFY(link.open());
    QString error;
    const int track = link.alice->addAudio(microphone(QStringLiteral("tone:440"), true), &error);
    QVERIFY2(track > 0, qPrintable(error));
    link.alice->createOffer();
    QTRY_COMPARE_WITH_TIMEOUT(link.alice->signalingState(Transport::Publisher),
                              QStringLiteral("stable"), kNegotiationMs);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(link.heardFrequency() - 440) <= 10, 20000);
    QCOMPARE(link.bruno->outputDevice(), QStringLiteral("record:1"));
    const int remoteTracks = int(link.remoteTracks.size());

    QVERIFY(link.alice->switchDevice(track, QStringLiteral("tone:660")));
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(link.heardFrequency() - 660) <= 10, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(link.heardLevel() > kHeardLevel, 5000);
    // A device that is no test device's is refused; the tone goes on.
    QVERIFY(!link.alice->switchDevice(track, QStringLiteral("no such device")));
    QCOMPARE(link.alice->captureCount(), 1);

    QVERIFY(link.bruno->switchOutput(QStringLiteral("record:2")));
    QCOMPARE(link.bruno->outputDevice(), QStringLiteral("record:2"));
    QTRY_VERIFY_WITH_TIMEOUT(
        qAbs(dominantFrequency(link.bruno->recording(500, QStringLiteral("record:2")).samples,
                               CallSession::kSampleRate) -
             660) <= 10,
        10000);
    const int64_t lastOnFirst = link.bruno->recording(500, QStringLiteral("record:1")).newestAtUs;
    QTest::qWait(300);
    QCOMPARE(link.bruno->recording(500, QStringLiteral("record:1")).newestAtUs, lastOnFirst);
    QVERIFY(!link.bruno->switchOutput(QStringLiteral("no such output")));
    QCOMPARE(link.bruno->outputDevice(), QStringLiteral("record:2"));

    // The microphone's device goes away: its capture falls silent.
    link.alice->deviceRemoved(QStringLiteral("tone:660"));
    QTRY_VERIFY_WITH_TIMEOUT(link.heardLevel() < kSilentLevel, 5000);

    // All of it on the first negotiation.
    QCOMPARE(link.alice->signalingState(Transport::Publisher), QStringLiteral("stable"));
    QCOMPARE(int(link.remoteTracks.size()), remoteTracks);
    QVERIFY2(link.errors.isEmpty(), qPrintable(link.errors.join(QStringLiteral("; "))));
}

void TstCallMedia::removingTracksStopsCaptures()
{
    Link link;
    QVERIFY(link.open());
    QString error;
    const int mic = link.alice->addAudio(microphone(QString(), false), &error);
    VideoSendOptions camera;
    camera.width = 160;
    camera.height = 90;
    const int cam = link.alice->addVideo(camera, &error);
    QVERIFY(mic > 0 && cam > 0);
    QCOMPARE(link.alice->captureCount(), 2);
    link.alice->createOffer();
    QTRY_VERIFY_WITH_TIMEOUT(!link.alice->midOf(cam).isEmpty(), kNegotiationMs);
    QTRY_COMPARE_WITH_TIMEOUT(link.alice->signalingState(Transport::Publisher),
                              QStringLiteral("stable"), kNegotiationMs);
    link.alice->removeTrack(cam);
    QCOMPARE(link.alice->captureCount(), 1);
    QVERIFY(link.alice->latestFrame(QStringLiteral("local:%1").arg(cam)).isNull());
    // The renegotiation after unpublishing completes.
    link.alice->createOffer();
    QTRY_COMPARE_WITH_TIMEOUT(link.alice->signalingState(Transport::Publisher),
                              QStringLiteral("stable"), kNegotiationMs);
    link.alice->removeTrack(mic);
    QCOMPARE(link.alice->captureCount(), 0);
}

void TstCallMedia::badSignallingIsRefused_data()
{
    QTest::addColumn<int>("transport");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("sdp");
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<int>("mline");
    const int sub = int(Transport::Subscriber);
    const int pub = int(Transport::Publisher);
    const QString sdp = QStringLiteral("v=0\r\no=- 1 0 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n"
                                       "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n");
    QTest::newRow("text that is no description") << sub << "offer"
                                                 << "hello"
                                                 << "" << 0;
    QTest::newRow("a description without media")
        << sub << "offer"
        << "v=0\r\no=- 1 0 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n"
        << "" << 0;
    QTest::newRow("an answer to the subscriber") << sub << "answer" << sdp << "" << 0;
    QTest::newRow("an offer to the publisher") << pub << "offer" << sdp << "" << 0;
    QTest::newRow("an unknown type") << sub << "pranswer" << sdp << "" << 0;
    QTest::newRow("candidate without prefix") << sub << ""
                                              << ""
                                              << "1 1 UDP 2013266431 127.0.0.1 5000 typ host" << 0;
    QTest::newRow("candidate cut short") << sub << ""
                                         << ""
                                         << "candidate:1 1 UDP" << 0;
    QTest::newRow("candidate with a bad port")
        << sub << ""
        << ""
        << "candidate:1 1 UDP 2013266431 127.0.0.1 99999 typ host" << 0;
    QTest::newRow("candidate with a negative line")
        << pub << ""
        << ""
        << "candidate:1 1 UDP 2013266431 127.0.0.1 5000 typ host" << -1;
}

void TstCallMedia::badSignallingIsRefused()
{
    QFETCH(int, transport);
    QFETCH(QString, type);
    QFETCH(QString, sdp);
    QFETCH(QString, candidate);
    QFETCH(int, mline);
    Link link;
    QVERIFY(link.open());
    const auto t = Transport(transport);
    if (!type.isEmpty())
        QVERIFY(!link.bruno->setRemoteDescription(t, type, sdp));
    else
        QVERIFY(!link.bruno->addRemoteCandidate(t, candidate, mline));
    // The session goes on: a good candidate line is still taken.
    QVERIFY(link.bruno->addRemoteCandidate(
        Transport::Subscriber,
        QStringLiteral("candidate:1 1 UDP 2013266431 127.0.0.1 5000 typ host"), 0));
}

void TstCallMedia::missingTestDeviceFailsThePublication()
{
    Link link;
    QVERIFY(link.open());
    QString error;
    QCOMPARE(link.alice->addAudio(microphone(QStringLiteral("no-such-mic"), false), &error), 0);
    QCOMPARE(error, QStringLiteral("noDevice"));
    VideoSendOptions camera;
    camera.deviceId = QStringLiteral("colour:not-a-colour");
    QCOMPARE(link.alice->addVideo(camera, &error), 0);
    const QString refused = error;
    QCOMPARE(link.alice->captureCount(), 0);
}

// A call's peer connections, ICE agents, captures and decoders go with it:
// after three calls the process holds the threads, descriptors and UDP
// sockets it held before them (none of them looks for port mappings either).
void TstCallMedia::nothingIsLeftBehindPerCall()
{
    const auto call = [] {
        Link link;
        QVERIFY(link.open());
        QString error;
        QVERIFY(link.alice->addAudio(microphone(QStringLiteral("tone:440"), true), &error) > 0);
        VideoSendOptions camera;
        camera.width = 160;
        camera.height = 90;
        QVERIFY(link.alice->addVideo(camera, &error) > 0);
        link.alice->createOffer();
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(link.heardFrequency() - 440) <= 10, kNegotiationMs);
        QTRY_VERIFY_WITH_TIMEOUT(link.remoteTracks.size() == 2, kNegotiationMs);
    };
    // The first call loads the framework's plug-ins and starts its shared
    // threads, which stay for the process.
    call();
    if (QTest::currentTestFailed())
        return;
    // Threads that end after a call (a pool's idle workers) get their time.
    const auto settled = [] {
        Held last = Held::now();
        for (int i = 0; i < 40; ++i) {
            QTest::qWait(500);
            const Held h = Held::now();
            if (h == last)
                return h;
            last = h;
        }
        return last;
    };
    const Held before = settled();
    for (int i = 0; i < 3; ++i) {
        call();
        if (QTest::currentTestFailed())
            return;
    }
    Held after = settled();
    // Pools of the framework may keep a worker or two for a while longer.
    QElapsedTimer clock;
    clock.start();
    while (!after.within(before) && clock.elapsed() < 30000) {
        QTest::qWait(1000);
        after = Held::now();
    }
    QVERIFY2(after.within(before),
             qPrintable(QStringLiteral("before: %1\nafter:  %2").arg(before.text(), after.text())));
}

// A camera the system will not open fails its publication before anything
// reaches the peer connection (no error from the running call, no capture
// left), and a screen shared after it arrives.
void TstCallMedia::aRefusedCameraLeavesNothingAndAShareAfterItArrives()
{
    Link link;
    QVERIFY(link.open());
    VideoSendOptions camera;
    camera.deviceId = QStringLiteral("refused:camera");
    QString error;
    QCOMPARE(link.alice->addVideo(camera, &error), 0);
    const QString refused = error;
    QCOMPARE(link.alice->captureCount(), 0);
    VideoSendOptions screen;
    screen.kind = VideoSendOptions::Kind::Screen;
    screen.deviceId = QStringLiteral("screen:0");
    screen.width = 320;
    screen.height = 180;
    screen.fps = 15;
    const int track = link.alice->addVideo(screen, &error);
    QVERIFY2(track > 0, qPrintable(error));
    link.alice->createOffer();
    QTRY_VERIFY_WITH_TIMEOUT(!link.alice->midOf(track).isEmpty(), kNegotiationMs);
    const QString remote = QStringLiteral("remote:") + link.alice->midOf(track);
    QTRY_VERIFY_WITH_TIMEOUT(near(link.centreOf(remote), QColor(0, 255, 0)), 20000);
    QVERIFY2(link.errors.isEmpty(), qPrintable(link.errors.join(QStringLiteral("; "))));
    // Missing, as a camera that will not open is to the user.
    QCOMPARE(refused, QStringLiteral("noDevice"));
}

QTEST_GUILESS_MAIN(TstCallMedia)
#include "tst_call_media.moc"
