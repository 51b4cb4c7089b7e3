// What the tests that start the real client in their own process share: the
// throw-away profile, the stored session the browser sign-in would leave, and
// the home screen the restored session lands on.
#pragma once

#include "core/routing/zel_router.h"
#include "dev_server_fixture.h"
#include "screens/home/home_screen.h"

#include <QProcess>
#include <QString>
#include <QWidget>

namespace zeltest {

// This process becomes the client's profile: its own home and nothing that
// points elsewhere.
inline void useProfile(const QString &home, zeldev::DevServerFixture &server)
{
    qputenv("HOME", home.toLocal8Bit());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                             "XDG_DOCUMENTS_DIR", "ZEL_ANALYTICS_KEY"})
        qunsetenv(name);
    qputenv("ZELVARO_SERVER", server.site().toLocal8Bit());
    qputenv("ZELVARO_EXTRA_CA", server.server().caPath().toLocal8Bit());
}

// Stores the session in the profile as the browser sign-in does, through the
// seeding program; an empty answer means it is stored, otherwise what went wrong.
inline QString seedSession(const QString &seederPath, const QString &site, const QString &workspace,
                           const QString &sid)
{
    QProcess seeder;
    seeder.setProcessChannelMode(QProcess::MergedChannels);
    seeder.start(seederPath,
                 {QStringLiteral("--site"), site, QStringLiteral("--workspace"), workspace});
    if (!seeder.waitForStarted())
        return QStringLiteral("the seeder did not start");
    seeder.write(sid.toUtf8() + '\n');
    seeder.closeWriteChannel();
    if (!seeder.waitForFinished(60000))
        return QStringLiteral("the seeder did not finish");
    if (seeder.exitCode() != 0)
        return QString::fromUtf8(seeder.readAll());
    return {};
}

// The home screen on the router's current page, if it is shown.
inline zel::HomeScreen *homeScreen()
{
    QWidget *page = zel::ZelRouter::instance().currentPage();
    if (!page)
        return nullptr;
    if (auto *home = qobject_cast<zel::HomeScreen *>(page))
        return home;
    return page->findChild<zel::HomeScreen *>();
}

} // namespace zeltest
