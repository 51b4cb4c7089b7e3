// The client program started as a process of its own on a throw-away profile:
// what the tests of the real program share. The including test defines
// CLIENT_PATH and SEEDER_PATH.
#pragma once

#include "dev_server_fixture.h"

#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace zeltest {

// A profile of its own: the home folder and nothing that points elsewhere;
// no session bus, so the token key goes to the profile's key file.
inline QProcessEnvironment profileEnvironment(const QString &home, zeldev::DevServerFixture &server)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                             "XDG_DOCUMENTS_DIR", "ZEL_ANALYTICS_KEY"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=/nonexistent/bus"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ZELVARO_SERVER"), server.site());
    env.insert(QStringLiteral("ZELVARO_EXTRA_CA"), server.server().caPath());
    return env;
}

// The client program started on a profile with the given arguments, its
// merged output gathered as it comes; stopped when the run goes.
struct ClientRun
{
    QString output;
    QProcess app;
    explicit ClientRun(const QProcessEnvironment &env, const QStringList &arguments = {})
    {
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&app, &QProcess::readyRead, &app,
                         [this] { output += QString::fromUtf8(app.readAll()); });
        app.start(QStringLiteral(CLIENT_PATH), arguments);
    }
    ~ClientRun()
    {
        app.kill();
        app.waitForFinished();
    }
};

// The client's log line of a home list painted with rows.
inline bool homeListPainted(const QString &output)
{
    static const QRegularExpression painted(
        QStringLiteral("home list painted: ([1-9][0-9]*) rows \\(events\\)"));
    return painted.match(output).hasMatch();
}

struct SeedResult
{
    int exitCode = -1;
    QString output;
};

// Runs the session seeder on the profile with the arguments and input.
inline SeedResult seed(const QProcessEnvironment &env, const QStringList &args,
                       const QByteArray &input)
{
    QProcess seeder;
    seeder.setProcessEnvironment(env);
    seeder.setProcessChannelMode(QProcess::MergedChannels);
    seeder.start(QStringLiteral(SEEDER_PATH), args);
    if (!seeder.waitForStarted())
        return {};
    seeder.write(input);
    seeder.closeWriteChannel();
    if (!seeder.waitForFinished(60000))
        return {};
    return {seeder.exitCode(), QString::fromUtf8(seeder.readAll())};
}

// Signs the user in at the dev server and stores that session in the
// profile, with the workspace selected, as the browser sign-in leaves it.
// Empty when stored; otherwise what went wrong.
inline QString seedSignedIn(zeldev::DevServerFixture &server, const QProcessEnvironment &env,
                            qint64 userId, const QString &workspace)
{
    zeldev::TestClient client(server);
    const QString sid = client.signIn(userId);
    if (sid.isEmpty())
        return QStringLiteral("user %1 could not sign in").arg(userId);
    const SeedResult seeded = seed(
        env, {QStringLiteral("--site"), server.site(), QStringLiteral("--workspace"), workspace},
        sid.toUtf8() + '\n');
    return seeded.exitCode == 0 ? QString() : seeded.output;
}

} // namespace zeltest
