// The start that the tests of the real client share: the dev server, one user
// signed in there, this process's profile holding that session as the browser
// sign-in leaves it, and the program's main window opened on it. The including
// test defines SEEDER_PATH and PROGRAM_DIR.
#pragma once

#include "dev_server_fixture.h"
#include "engine_window.h"
#include "in_process_client.h"

#include "api/ws/ws_api.h"
#include "providers/zel.h"
#include "screens/settings/whats_new_view.h"
#include "zel_modal_sheet.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace zeltest {

// Empty once the window is open; otherwise what went wrong. The restored
// session then lands on the home screen of the workspace. beforeStart runs
// once the profile is in place, just before the program starts.
inline QString startClient(std::unique_ptr<zeldev::DevServerFixture> &server,
                           std::unique_ptr<zeldev::TestClient> &user, const QTemporaryDir &home,
                           std::unique_ptr<EngineWindow> &window, int userId,
                           const QString &workspace, const std::function<void()> &beforeStart = {})
{
    server = std::make_unique<zeldev::DevServerFixture>();
    if (!server->ok())
        return server->error();
    user = std::make_unique<zeldev::TestClient>(*server);
    const QString sid = user->signIn(userId);
    if (sid.isEmpty())
        return QStringLiteral("user %1 could not sign in").arg(userId);
    useProfile(home.path(), *server);
    // The program is called "zelvaro": its private data folder (the token
    // key) follows the name.
    QCoreApplication::setApplicationName(QStringLiteral("zelvaro"));
    const QString seeded = seedSession(QStringLiteral(SEEDER_PATH), server->site(), workspace, sid);
    if (!seeded.isEmpty())
        return seeded;
    // What the test sets in the profile's environment before the program starts.
    if (beforeStart)
        beforeStart();
    // The program's own start: the main window with its engine and plug-ins.
    engine::EngineProject project = engine::EngineProject::fromDataFolder();
    project.programDir = QStringLiteral(PROGRAM_DIR);
    window = std::make_unique<EngineWindow>(project);
    if (!window->open(QStringLiteral("zelvaro"), QPoint(10, 10), QSize(1280, 720)))
        return QStringLiteral("the main window did not open");
    return {};
}

// Waits up to ms for the restored session's realtime socket. The home list is
// painted without waiting for it, so a test that needs the socket's frames
// waits here first.
inline bool waitForRealtime(int ms)
{
    return QTest::qWaitFor([] { return zel::Zel::realtime().isConnected(); }, ms);
}

// The release note a fresh profile's first home screen offers, while it is
// open over the window.
inline zel::WhatsNewView *whatsNewOver(QWidget *window)
{
    for (zel::ZelModalSheet *sheet : zel::ZelModalSheet::openSheets(window))
        if (!sheet->isClosed())
            if (auto *view = qobject_cast<zel::WhatsNewView *>(sheet->content()))
                return view;
    return nullptr;
}

// The parameters of every call of the method the dev server has recorded.
inline QList<zeldev::Json> recorded(zeldev::DevServerFixture &server, const QString &method)
{
    QList<zeldev::Json> calls;
    for (const auto &r : server.server().faults().recorded())
        if (r.method == method)
            calls.append(r.params);
    return calls;
}

// How many calls of the method the dev server has recorded.
inline int recordedCount(zeldev::DevServerFixture &server, const QString &method)
{
    return int(recorded(server, method).size());
}

} // namespace zeltest
