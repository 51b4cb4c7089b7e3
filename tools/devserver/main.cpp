/*
 * Turns the command line into the options of one development server, starts it and runs the Qt
 * event loop until the process ends. Each value is checked before the server is created, and a bad
 * one ends the program with code 2, while a failed start gives code 1. Only after a successful
 * start is the address line printed, so a script that reads it can connect at once. Diagnostics go
 * to stderr, which leaves stdout to that line.
 */
#include "dev_server.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QHostAddress>

#include <cstdio>

int main(int argc, char **argv)
{
    // Avatars are drawn with QPainter; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen while this object is built, so the variable has to be set
    // before it. A platform the caller has set is kept.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelvaro-devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Local server of the service over HTTPS and WSS on a loopback address (or the one "
        "--host names): JSON-RPC 2.0 at "
        "/api/2.0/rpc, the legacy REST paths under /api/1.0, uploads at /api/2.0/rest/upload, "
        "downloads, the realtime socket /ws, the meeting-room emulation /rtc (JSON frames, "
        "see ROOM_PROTOCOL.md), the browser sign-in pages /auth/signin and "
        "/auth/logout, and an analytics capture sink under /analytics/.\n"
        "It prints one line: ZELVARO_SERVER=<address> ZELVARO_EXTRA_CA=<certificate file>; "
        "point the client at it with those two environment variables. With --plain-http the "
        "line holds the address alone."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("TCP port to listen on; 0 picks a free one."),
                                  QStringLiteral("port"), QStringLiteral("8443"));
    const QCommandLineOption host(
        QStringLiteral("host"),
        QStringLiteral("Address to listen on: a loopback one (127.0.0.1 unless told) or another "
                       "address of this machine, so that a second machine or a network "
                       "namespace can reach the server (the certificate then names it too, and "
                       "the rooms' media follows it unless --media-address says otherwise). "
                       "Anyone who reaches that address can use the server, and with "
                       "--test-control its test endpoints."),
        QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption data(QStringLiteral("data"),
                                  QStringLiteral("Folder for the SQLite data, stored files and the "
                                                 "certificate made at start (created if missing)."),
                                  QStringLiteral("dir"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed of an empty data folder: demo or none."),
                                  QStringLiteral("name"), QStringLiteral("demo"));
    const QCommandLineOption control(
        QStringLiteral("test-control"),
        QStringLiteral(
            "Enable the test control endpoints under /_test/ (faults, recorded "
            "requests, socket drops and pushes, analytics read-back, ai/stall, ai/agent "
            "to turn the workspaces' AI flag off) and the room "
            "controls under /_test/room/: participant, participant/remove, speaking, "
            "quality, recording, text, token, fault (join, setAttributes, setMetadata, "
            "rpc, leave, transportState: hang or fail; resume: refuse), drop, "
            "disconnect, malformed, stats/freeze, captions, call (join or reject), state."));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Log one line per request (method and path; "
                                                    "never bodies, queries or headers)."));
    const QCommandLineOption plainHttp(
        QStringLiteral("plain-http"),
        QStringLiteral("Serve plain HTTP and WS instead of HTTPS and WSS (a local server without "
                       "TLS, on a loopback address only); no certificate is made."));
    const QCommandLineOption mediaAddress(
        QStringLiteral("media-address"),
        QStringLiteral("Address the meeting rooms' media (ICE over UDP) is gathered on and "
                       "announced with: 127.0.0.1, or the --host address when that is not a "
                       "loopback one; nothing leaves loopback unless asked."),
        QStringLiteral("address"));
    const QCommandLineOption iceServer(
        QStringLiteral("ice-server"),
        QStringLiteral("A STUN or TURN server the rooms' join answers name for the clients' "
                       "media: URL[,username,credential] (repeatable; none by default)."),
        QStringLiteral("server"));
    parser.addOptions(
        {port, host, data, seed, control, verbose, plainHttp, mediaAddress, iceServer});
    // Handles --help and unknown options by itself: it prints its text and exits, so the code
    // below sees only arguments that parsed.
    parser.process(app);

    zeldev::DevServerOptions options;
    bool portOk = false;
    const uint portValue = parser.value(port).toUInt(&portOk);
    // Text, an empty value and negative numbers fail the conversion, and 70000 fails the range
    // test. 0 passes and asks for a free port. After this check the narrowing to 16 bits loses
    // nothing.
    if (!portOk || portValue > 65535) {
        std::fprintf(stderr, "zelvaro-devserver: --port must be 0 to 65535\n");
        return 2;
    }
    options.port = quint16(portValue);
    // One address of the machine, never "every address": what listens beyond
    // loopback is only what was named.
    const QHostAddress listenOn(parser.value(host));
    // QHostAddress parses numeric addresses and looks up no names, so "localhost" gives a null
    // address and is refused here.
    if (listenOn.isNull() || listenOn.isEqual(QHostAddress(QHostAddress::AnyIPv4)) ||
        listenOn.isEqual(QHostAddress(QHostAddress::AnyIPv6)) || listenOn.isMulticast() ||
        listenOn.isBroadcast()) {
        std::fprintf(stderr, "zelvaro-devserver: --host must be one IP address of this machine "
                             "(127.0.0.1 by default)\n");
        return 2;
    }
    // Taken from the parsed address, not from the raw argument, so the server gets the address in
    // Qt's own notation.
    options.host = listenOn.toString();
    // Made absolute, so the folder does not depend on the working directory later on. Without
    // --data, each run of the same user shares one folder under the temporary directory and finds
    // the data of the run before.
    options.dataDir = parser.isSet(data)
                          ? QDir(parser.value(data)).absolutePath()
                          : QDir::temp().filePath(QStringLiteral("zelvaro-devserver"));
    options.seed = parser.value(seed);
    // The comparison is exact, so "Demo" is refused.
    if (options.seed != QLatin1String("demo") && options.seed != QLatin1String("none")) {
        std::fprintf(stderr, "zelvaro-devserver: --seed must be demo or none\n");
        return 2;
    }
    options.testControl = parser.isSet(control);
    options.verbose = parser.isSet(verbose);
    options.plainHttp = parser.isSet(plainHttp);
    // Sessions and room tokens would cross the network in clear.
    if (options.plainHttp && !listenOn.isLoopback()) {
        std::fprintf(stderr, "zelvaro-devserver: --plain-http listens on a loopback --host only\n");
        return 2;
    }
    // Media follows a host beyond loopback: a client that reaches the one reaches the other.
    options.mediaAddress = parser.isSet(mediaAddress) ? parser.value(mediaAddress)
                           : listenOn.isLoopback()    ? QStringLiteral("127.0.0.1")
                                                      : options.host;
    // Tests the address whichever way it was chosen, though only one given with --media-address
    // can fail: the other two are known to be numeric. As with --host, names are not looked up.
    if (QHostAddress(options.mediaAddress).isNull()) {
        std::fprintf(stderr, "zelvaro-devserver: --media-address must be an IP address\n");
        return 2;
    }
    // Every use of the option adds one entry, in the order given, and a single bad one stops the
    // start.
    for (const QString &server : parser.values(iceServer)) {
        const QStringList parts = server.split(QLatin1Char(','));
        const QString url = parts.value(0);
        if (!url.startsWith(QLatin1String("stun:")) && !url.startsWith(QLatin1String("turn:")) &&
            !url.startsWith(QLatin1String("turns:"))) {
            std::fprintf(stderr, "zelvaro-devserver: --ice-server must be a stun:, turn: or "
                                 "turns: URL\n");
            return 2;
        }
        // The urls field is an array even for one address, which is a form that WebRTC's ICE
        // server entries accept.
        zeldev::Json entry{{"urls", zeldev::Json::array({url.toStdString()})}};
        if (parts.size() > 1)
            entry["username"] = parts.value(1).toStdString();
        // Everything after the second comma belongs to the credential, so "turn:host,ann,a,b"
        // gives the username "ann" and the credential "a,b". A username cannot hold a comma. With
        // no second or third part the field is left out instead of being sent empty.
        if (parts.size() > 2)
            entry["credential"] = parts.mid(2).join(QLatin1Char(',')).toStdString();
        options.iceServers.push_back(entry);
    }

    // Declared after the application object, so it is destroyed first, while Qt is still running.
    zeldev::DevServer server;
    QString error;
    // The error text is filled in by start() and is printed only when it returns false.
    if (!server.start(options, &error)) {
        std::fprintf(stderr, "zelvaro-devserver: %s\n", qPrintable(error));
        return 1;
    }
    // Plain HTTP has no certificate to name, so the line then holds the address alone.
    if (options.plainHttp)
        std::printf("ZELVARO_SERVER=%s\n", qPrintable(server.site()));
    else
        std::printf("ZELVARO_SERVER=%s ZELVARO_EXTRA_CA=%s\n", qPrintable(server.site()),
                    qPrintable(server.caPath()));
    // Output to a pipe is held in a buffer, and exec() does not return while the server runs.
    // Without the flush, a script waiting for the line would not see it.
    std::fflush(stdout);
    return app.exec();
}
