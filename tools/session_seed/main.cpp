/*
 * Reads a session token from the standard input, stores it for one site in the profile's local
 * database and reads it back to confirm it, then optionally records the workspace for the next
 * start. The options and the token are checked before storage is touched. The application name
 * must be set before the first Storage call. The exit code is 2 for bad input and 1 when the token
 * read back differs.
 */
#include "core/storage/app_database.h"
#include "core/storage/storage.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Stores a session token (read from the standard input, so that it never shows in the "
        "process list) for a site in the local database of the current profile, protected as the "
        "client protects it, and optionally the workspace the next start opens."));
    parser.addHelpOption();
    const QCommandLineOption site(QStringLiteral("site"), QStringLiteral("Address of the server."),
                                  QStringLiteral("url"));
    const QCommandLineOption workspace(QStringLiteral("workspace"),
                                       QStringLiteral("Workspace the next start opens."),
                                       QStringLiteral("id"));
    parser.addOptions({site, workspace});
    parser.process(app);

    // A missing --site gives an empty, invalid address, so it is refused here as well.
    const QUrl siteUrl(parser.value(site), QUrl::StrictMode);
    if (!siteUrl.isValid() || siteUrl.scheme() != QLatin1String("https") || siteUrl.host().isEmpty()) {
        std::fprintf(stderr, "--site must be an https address\n");
        return 2;
    }
    const QString token = QTextStream(stdin).readLine().trimmed();
    if (token.isEmpty()) {
        std::fprintf(stderr, "no session token on the standard input\n");
        return 2;
    }
    // The profile's folders follow the program name; these must be the client's.
    QCoreApplication::setApplicationName(QStringLiteral("zelvaro"));

    // The text as typed, not the parsed address, is the key for storing, reading back and the
    // workspace, so all three must use this string.
    const QString siteText = parser.value(site);
    QCoro::waitFor(zel::Storage::db().upsertSession(siteText, token,
                                                    QDateTime::currentMSecsSinceEpoch()));
    const auto stored = QCoro::waitFor(zel::Storage::db().getSessionBySite(siteText));
    if (!stored || stored->token != token) {
        std::fprintf(stderr, "the session could not be stored\n");
        return 1;
    }
    if (parser.isSet(workspace)) {
        QCoro::waitFor(zel::Storage::selectedWorkspaceSet(parser.value(workspace), siteText));
        // No event loop runs here, so the settings are written out before the program ends.
        zel::Storage::settings().sync();
    }
    std::printf("session stored for %s\n", qPrintable(siteText));
    return 0;
}
