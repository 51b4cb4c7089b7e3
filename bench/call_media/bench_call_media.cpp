// Call media through the dev server's forwarding server, on the media
// component's test devices:
// - mouth-to-ear latency on loopback: a sound starting in Alice's microphone
//   to its first samples in Bruno's recorded output (target: median at most 150 ms);
// - CPU time of one client process in a four-party call over 30 s, publishing
//   microphone and camera at the room options' size and receiving three peers
//   (target: at most 50 % of one core);
// - that client's resident memory during the call minus before joining
//   (target: at most 80 MB).
// The measured client is this program started again in its "--call-client"
// role, a process of its own; the dev server and the other three participants
// stay in this one.
#include "call_media_host.h"
#include "core/app_binding.h"
#include "core/callkit/media/call_media_session.h"
#include "core/callkit/room/dev_room.h"
#include "core/callkit/room/participant.h"
#include "dev_server_fixture.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "engine/texture_registrar.h"
#include "media_capture_host.h"
#include "wait_task.h"

#include <benchmark/benchmark.h>

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace zel;
using zeldev::DevServerFixture;
using zeldev::Json;
using zeldev::TestClient;
using zeltest::wait;

namespace {

// Leaves the room; a leave the server does not answer still ends the room
// here (the room says so, the run goes on).
void leave(DevRoom &room)
{
    try {
        wait(room.disconnect());
    } catch (const RoomError &e) {
        std::fprintf(stderr, "leave not answered, the room ended here: %s\n",
                     qPrintable(e.message()));
    }
}

constexpr auto kRoomActor = "acme-script-survey"; // its owner and users 2..8 may join
constexpr int kCallSeconds = 30;

// The room options as a call starts them: the camera at its default size and
// rate, the microphone with every audio processing step on.
RoomOptions callOptions()
{
    RoomOptions o;
    o.microphone.echoCancellation = o.microphone.noiseSuppression = true;
    o.microphone.autoGainControl = o.microphone.highPassFilter = true;
    return o;
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        spin(5);
    }
    return true;
}

qint64 steadyNowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The media stack plug-in's call media on an in-process channel, as the
// client composes it.
class MediaRig
{
public:
    MediaRig()
        : m_captures(m_bus.platformSide(), &m_textures)
        , m_host(m_bus.platformSide(), &m_textures)
    {
        engine::MethodChannel(m_bus.platformSide(), QStringLiteral("zelvaro/media_stack"))
            .setMethodCallHandler([this](const engine::MethodCall &call,
                                         std::unique_ptr<engine::MethodResult> result) {
                if (!m_captures.handle(call, result) && !m_host.handle(call, result))
                    result->notImplemented();
            });
        AppBinding::setMessenger(m_bus.clientSide());
    }
    ~MediaRig() { AppBinding::setMessenger(nullptr); }
    engine::TextureRegistrar &textures() { return m_textures; }

private:
    engine::ChannelBus m_bus;
    engine::TextureRegistrar m_textures;
    zel_plugins::MediaCaptureHost m_captures;
    zel_plugins::CallMediaHost m_host;
};

std::unique_ptr<DevRoom> makeRoom(const QSslConfiguration &tls)
{
    auto room = std::make_unique<DevRoom>(callOptions(), tls);
    room->setSignalTimeoutMs(20000);
    room->setFailureHook([](const RoomError &e) {
        std::fprintf(stderr, "room failure: %s\n", qPrintable(e.message()));
    });
    room->setMediaFactory(&CallMediaSession::open);
    return room;
}

CallMediaChannel &mediaOf(DevRoom &room)
{
    return static_cast<CallMediaSession *>(room.roomMedia())->link().media();
}

// Remote video tracks of the room whose texture shows a decoded frame.
int videosShown(DevRoom &room, engine::TextureRegistrar &textures)
{
    if (!room.roomMedia())
        return 0;
    int shown = 0;
    for (RemoteParticipant *p : room.remoteParticipants())
        for (const auto &pub : p->videoTrackPublications())
            if (const qint64 t = room.roomMedia()->remoteTexture(pub->sid());
                t && !textures.frame(t).isNull())
                ++shown;
    return shown;
}

QString rtcUrl(const DevServerFixture &fixture)
{
    QString u = fixture.site();
    u.replace(QStringLiteral("https://"), QStringLiteral("wss://"));
    return u + QStringLiteral("/rtc");
}

QString tokenFor(TestClient &client)
{
    const auto r = client.rpc(QStringLiteral("meet/token/create"),
                              Json{{"accId", "ws-acme"}, {"actorId", kRoomActor}});
    return QString::fromStdString(r.json["result"]["token"].get<std::string>());
}

// Made on first use and ended in main, while the application still runs.
std::unique_ptr<DevServerFixture> g_fixture;
std::unique_ptr<MediaRig> g_rig;

DevServerFixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<DevServerFixture>();
    return *g_fixture;
}

MediaRig &rig()
{
    if (!g_rig)
        g_rig = std::make_unique<MediaRig>();
    return *g_rig;
}

// --- the measured client's own process ---------------------------------------------------

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Waits for "join", joins, says "joined" and then "receiving" once every
// peer's video shows; on "leave" leaves and ends.
int runCallClient(const QString &url, const QString &token, const QString &caPath)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(tls.caCertificates() + QSslCertificate::fromPath(caPath));
    MediaRig &media = rig();
    auto room = makeRoom(tls);
    QByteArray input;
    QSocketNotifier stdinReady(STDIN_FILENO, QSocketNotifier::Read);
    bool joining = false, leaving = false;
    QObject::connect(&stdinReady, &QSocketNotifier::activated, [&] {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            leaving = true;
            return;
        }
        input.append(buf, n);
        joining = joining || input.contains("join\n");
        leaving = leaving || input.contains("leave\n");
    });
    say("ready");
    if (!spinUntil([&] { return joining || leaving; }, 300000) || leaving)
        return 1;
    wait(room->setAudioInput(QStringLiteral("tone:440")));
    wait(room->setVideoInput(QStringLiteral("colour:#ff0000")));
    wait(room->connect(url, token, {true, true, false}));
    if (!spinUntil(
            [&] {
                return room->roomMedia() && room->roomMedia()->isPublished(TrackSource::Camera);
            },
            60000))
        return 2;
    say("joined");
    if (!spinUntil([&] { return videosShown(*room, media.textures()) >= 3; }, 90000))
        return 3;
    say("receiving");
    spinUntil([&] { return leaving; }, 300000);
    leave(*room);
    return 0;
}

// --- measured from this process ----------------------------------------------------------

struct ProcStat
{
    double cpuSeconds = 0;
    double residentMb = 0;
    double anonymousMb = 0; // the heap and the buffers: what the call allocates
    double fileMb = 0;      // mapped files: the code of the libraries the call loads
};

ProcStat statOf(qint64 pid)
{
    ProcStat s;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        // After the command's closing parenthesis: state is field 3, utime 14, stime 15.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (f.size() > 12)
            s.cpuSeconds = (f[11].toDouble() + f[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        const auto megabytes = [](const QByteArray &line) {
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble() /
                   1024.0;
        };
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                s.residentMb = megabytes(line);
            else if (line.startsWith("RssAnon:"))
                s.anonymousMb = megabytes(line);
            else if (line.startsWith("RssFile:"))
                s.fileMb = megabytes(line);
        }
    }
    return s;
}

bool readLine(QProcess &child, const QByteArray &want, int timeoutMs)
{
    return spinUntil(
               [&] {
                   while (child.canReadLine())
                       if (child.readLine().trimmed() == want)
                           return true;
                   return child.state() == QProcess::NotRunning;
               },
               timeoutMs) &&
           child.state() == QProcess::Running;
}

void BM_MouthToEarLatency(benchmark::State &state)
{
    rig();
    if (!fixture().ok()) {
        state.SkipWithError(qPrintable(fixture().error()));
        return;
    }
    TestClient aliceClient(fixture()), brunoClient(fixture());
    aliceClient.signIn(1);
    brunoClient.signIn(2);
    for (auto _ : state) {
        auto alice = makeRoom(fixture().tls());
        auto bruno = makeRoom(fixture().tls());
        wait(alice->setAudioInput(QStringLiteral("tone:1000")));
        wait(alice->connect(rtcUrl(fixture()), tokenFor(aliceClient), {true, false, false}));
        // The server forwards to participants with a peer connection, which
        // their first published track opens: Bruno publishes silence.
        wait(bruno->setAudioInput(QStringLiteral("silence")));
        wait(bruno->connect(rtcUrl(fixture()), tokenFor(brunoClient), {true, false, false}));
        const auto probe = [&](int ms) { return wait(mediaOf(*bruno).probeOutput(ms)); };
        if (!spinUntil(
                [&] { return alice->roomMedia() && bruno->roomMedia() && probe(200).level > 0.01; },
                60000)) {
            state.SkipWithError("Alice's microphone never reached Bruno");
            break;
        }
        auto *aliceMedia = static_cast<CallMediaSession *>(alice->roomMedia());
        constexpr int kSpanMs = 1500;
        std::vector<double> latencies;
        int lost = 0;
        for (int round = 0; round < 20; ++round) {
            wait(aliceMedia->setMuted(TrackSource::Microphone, true));
            // Silence throughout the span first, so the onset found after
            // unmuting is this round's.
            if (!spinUntil([&] { return probe(kSpanMs).onsetAgoMs < 0; }, 10000)) {
                ++lost;
                continue;
            }
            const qint64 spokeAt = steadyNowUs();
            wait(aliceMedia->setMuted(TrackSource::Microphone, false));
            CallMediaChannel::OutputProbe heard;
            if (!spinUntil([&] { return (heard = probe(kSpanMs)).onsetAgoMs >= 0; }, 5000) ||
                heard.onsetAgoMs >= kSpanMs - 1) {
                ++lost;
                continue;
            }
            const double arrivedAt = double(heard.newestAtUs) - heard.onsetAgoMs * 1000.0;
            latencies.push_back((arrivedAt - double(spokeAt)) / 1000.0);
        }
        leave(*alice);
        leave(*bruno);
        if (latencies.empty()) {
            state.SkipWithError("no onset was heard");
            break;
        }
        std::sort(latencies.begin(), latencies.end());
        state.counters["median_ms"] = latencies[latencies.size() / 2];
        state.counters["min_ms"] = latencies.front();
        state.counters["max_ms"] = latencies.back();
        state.counters["rounds"] = double(latencies.size());
        state.counters["lost"] = lost;
    }
}
BENCHMARK(BM_MouthToEarLatency)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ClientInFourPartyCall(benchmark::State &state)
{
    MediaRig &media = rig();
    if (!fixture().ok()) {
        state.SkipWithError(qPrintable(fixture().error()));
        return;
    }
    QTemporaryDir dir;
    const QString caPath = dir.filePath(QStringLiteral("ca.pem"));
    {
        QFile ca(caPath);
        ca.open(QIODevice::WriteOnly);
        for (const QSslCertificate &c : fixture().tls().caCertificates())
            ca.write(c.toPem());
    }
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int user = 1; user <= 4; ++user) {
        clients.push_back(std::make_unique<TestClient>(fixture()));
        clients.back()->signIn(user);
    }
    for (auto _ : state) {
        // The three peers, each with its own tone and colour.
        const QStringList tones{QStringLiteral("tone:300"), QStringLiteral("tone:500"),
                                QStringLiteral("tone:700")};
        const QStringList colours{QStringLiteral("colour:#00ff00"),
                                  QStringLiteral("colour:#0000ff"),
                                  QStringLiteral("colour:#ffff00")};
        std::vector<std::unique_ptr<DevRoom>> peers;
        for (int i = 0; i < 3; ++i) {
            peers.push_back(makeRoom(fixture().tls()));
            wait(peers.back()->setAudioInput(tones[i]));
            wait(peers.back()->setVideoInput(colours[i]));
            wait(peers.back()->connect(rtcUrl(fixture()), tokenFor(*clients[size_t(i) + 1]),
                                       {true, true, false}));
        }
        spinUntil(
            [&] {
                return std::all_of(peers.begin(), peers.end(), [](const auto &p) {
                    return p->roomMedia() && p->roomMedia()->isPublished(TrackSource::Camera);
                });
            },
            60000);

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList command{QCoreApplication::applicationFilePath(),
                            QStringLiteral("--call-client"), rtcUrl(fixture()),
                            tokenFor(*clients[0]), caPath};
        // A command the measured client runs under (a heap profiler, for
        // one), given as words: ZEL_BENCH_CLIENT_WRAPPER="heaptrack -o /tmp/call".
        command = QString::fromLocal8Bit(qgetenv("ZEL_BENCH_CLIENT_WRAPPER"))
                      .split(QLatin1Char(' '), Qt::SkipEmptyParts) +
                  command;
        child.start(command.takeFirst(), command);
        if (!readLine(child, "ready", 60000)) {
            state.SkipWithError("the client did not start");
            break;
        }
        spin(2000); // settled before joining
        const ProcStat before = statOf(child.processId());
        child.write("join\n");
        if (!readLine(child, "joined", 90000) || !readLine(child, "receiving", 120000)) {
            state.SkipWithError("the client did not receive its three peers");
            child.kill();
            child.waitForFinished();
            break;
        }
        const ProcStat start = statOf(child.processId());
        const qint64 startedUs = steadyNowUs();
        double peakMb = start.residentMb;
        double sumMb = 0;
        int samples = 0;
        ProcStat last = start;
        while (steadyNowUs() - startedUs < qint64(kCallSeconds) * 1000000) {
            spin(500);
            last = statOf(child.processId());
            peakMb = std::max(peakMb, last.residentMb);
            sumMb += last.residentMb;
            ++samples;
        }
        const double wallSeconds = double(steadyNowUs() - startedUs) / 1e6;
        // What the peers show of each other and of the client (all: 9).
        int peerVideos = 0;
        for (const auto &p : peers)
            peerVideos += videosShown(*p, media.textures());
        child.write("leave\n");
        // The server runs on this thread: it answers the client's leave only
        // while this loop turns (a blocking wait here left it unanswered).
        if (!spinUntil([&] { return child.state() == QProcess::NotRunning; }, 30000)) {
            child.kill();
            child.waitForFinished();
        }
        for (auto &p : peers)
            leave(*p);

        state.counters["cpu_percent_of_core"] =
            100.0 * (last.cpuSeconds - start.cpuSeconds) / wallSeconds;
        state.counters["rss_before_MB"] = before.residentMb;
        state.counters["rss_growth_peak_MB"] = peakMb - before.residentMb;
        state.counters["rss_growth_anon_MB"] = last.anonymousMb - before.anonymousMb;
        state.counters["rss_growth_file_MB"] = last.fileMb - before.fileMb;
        state.counters["rss_growth_mean_MB"] =
            (samples ? sumMb / samples : last.residentMb) - before.residentMb;
        state.counters["videos_shown_by_peers"] = peerVideos;
    }
}
BENCHMARK(BM_ClientInFourPartyCall)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The media component's test devices: tones, colours and a recording output.
    qputenv("ZEL_MEDIA_TEST_DEVICES", "1");
    QGuiApplication app(argc, argv);
    int code = 0;
    if (argc == 5 && qstrcmp(argv[1], "--call-client") == 0) {
        code = runCallClient(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                             QString::fromLocal8Bit(argv[4]));
    } else {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    g_rig.reset();
    g_fixture.reset();
    return code;
}
