// One participant of a call in a process of its own, for tests that put it
// where the test's own process cannot be (another network namespace). It joins
// the room it is told with a test microphone and camera, says on its standard
// output what it hears and sees ("joined", "hears <Hz>", "sees <colour>",
// "failure <message>", "left"), and leaves when its standard input says
// "leave" or closes, or when its time runs out. It ends with 0 when it heard
// and saw what it was told to, 1 otherwise, and with its parent.
//
// The room token comes in ZEL_ROOM_PEER_TOKEN, never on the command line.
#include "call_media_rig.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

using namespace zel;
using zeltest::CallMediaRig;
using zeltest::MediaHosting;
using zeltest::wait;

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString remoteCamera(const DevRoom &room)
{
    for (RemoteParticipant *p : room.remoteParticipants())
        if (const auto pub = p->publicationBySource(TrackSource::Camera))
            return pub->sid();
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    // A test that dies (or is killed at its deadline) takes this participant with it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption url(QStringLiteral("url"), QStringLiteral("Room socket."),
                                 QStringLiteral("url"));
    const QCommandLineOption ca(QStringLiteral("ca"), QStringLiteral("Server certificate."),
                                QStringLiteral("file"));
    const QCommandLineOption microphone(QStringLiteral("microphone"),
                                        QStringLiteral("Test microphone."), QStringLiteral("id"),
                                        QStringLiteral("tone:440"));
    const QCommandLineOption camera(QStringLiteral("camera"), QStringLiteral("Test camera."),
                                    QStringLiteral("id"), QStringLiteral("colour:#ff0000"));
    const QCommandLineOption hear(QStringLiteral("hear"), QStringLiteral("Tone to hear (Hz)."),
                                  QStringLiteral("Hz"));
    const QCommandLineOption see(QStringLiteral("see"),
                                 QStringLiteral("Colour of a remote camera to see."),
                                 QStringLiteral("colour"));
    const QCommandLineOption limit(QStringLiteral("time-limit"),
                                   QStringLiteral("Seconds before it leaves by itself."),
                                   QStringLiteral("s"), QStringLiteral("240"));
    parser.addOptions({url, ca, microphone, camera, hear, see, limit});
    parser.process(app);
    const qint64 limitMs = parser.value(limit).toLongLong() * 1000;
    const double tone = parser.value(hear).toDouble();
    const QColor colour(parser.value(see));

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(tls.caCertificates() + QSslCertificate::fromPath(parser.value(ca)));
    MediaHosting hosting(false);
    auto room = std::make_unique<DevRoom>(CallMediaRig::smallCall(), tls);
    room->setSignalTimeoutMs(10000);
    room->setFailureHook([](const RoomError &e) { say(QStringLiteral("failure ") + e.message()); });
    room->setMediaFactory(&CallMediaSession::open);

    bool leave = false;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0 || QByteArray(buffer, int(n)).contains("leave")) {
            leave = true;
            input.setEnabled(false);
        }
    });
    QElapsedTimer clock;
    clock.start();
    const auto remaining = [&] { return int(qMax<qint64>(0, limitMs - clock.elapsed())); };

    try {
        wait(room->setAudioInput(parser.value(microphone)));
        wait(room->setVideoInput(parser.value(camera)));
        wait(room->connect(parser.value(url), QString::fromUtf8(qgetenv("ZEL_ROOM_PEER_TOKEN")),
                           {true, true, false}));
    } catch (const std::exception &e) {
        say(QStringLiteral("failure ") + QString::fromUtf8(e.what()));
        return 1;
    }
    say(QStringLiteral("joined"));
    const bool heard =
        CallMediaRig::within(remaining(),
                             [&] { return leave || CallMediaRig::hears(*room, tone); }) &&
        !leave;
    if (heard)
        say(QStringLiteral("hears %1").arg(tone));
    const bool saw =
        CallMediaRig::within(
            remaining(),
            [&] {
                if (leave)
                    return true;
                const QString sid = remoteCamera(*room);
                const qint64 texture =
                    room->roomMedia() && !sid.isEmpty() ? room->roomMedia()->remoteTexture(sid) : 0;
                return texture && CallMediaRig::near(hosting.textures->frame(texture), colour);
            }) &&
        !leave;
    if (saw)
        say(QStringLiteral("sees ") + colour.name());
    CallMediaRig::within(remaining(), [&] { return leave; });
    try {
        wait(room->disconnect());
    } catch (const std::exception &e) {
        say(QStringLiteral("failure ") + QString::fromUtf8(e.what()));
    }
    room.reset();
    // The media session closes after the room is gone: let it finish.
    CallMediaRig::within(
        20000, [&] { return DevRoom::mediaSessions() == 0 && hosting.host->sessionCount() == 0; });
    say(QStringLiteral("left"));
    return heard && saw ? 0 : 1;
}
