/*
 * Builds the application's settings and handles background push messages, starting the SDK at the
 * first message with those same settings.
 */
#include "Zelvaro/app_settings.h"

#include "utils/detached.h"

namespace zel_app {

zel::AppSettings getAppSettings()
{
    zel::AppSettings settings;
    QString server = QStringLiteral(ZEL_DEFAULT_SERVER_URL);
    if (qEnvironmentVariableIsSet("ZELVARO_SERVER"))
        server = qEnvironmentVariable("ZELVARO_SERVER");
    // Removes every trailing slash, so "server//" becomes "server" and a path appended with its
    // own slash does not double it.
    while (server.endsWith(u'/'))
        server.chop(1);
    settings.serverAddress = server;
    settings.title = QStringLiteral("Zelvaro");
    settings.lightTheme = zel::AppSettingsTheme{false};
    settings.darkTheme = zel::AppSettingsTheme{true};
    return settings;
}

QCoro::Task<> backgroundPushHandler(zel::RemoteMessage message)
{
    // One start-up per worker; nothing delivers background messages on the desktop.
    static bool initialized = false;
    if (!initialized) {
        // Set before the start-up begins, so a second message does not begin another. The start-up
        // is not awaited here.
        initialized = true;
        zel::detached(zel::ZelvaroSdk::instance().initialize(getAppSettings(), {}, true),
                      QStringLiteral("background_push"));
    }
    co_await zel::ZelvaroSdk::instance().backgroundPushHandler(std::move(message));
}

} // namespace zel_app
