/*
 * Checks an address and, for "launch", passes it to the opener. Both methods go through the same
 * checks, so "canLaunch" is true for just the addresses "launch" would try to open. One opener
 * serves all instances: the desktop's own unless setOpener replaces it.
 */
#include "url_launcher_plugin.h"

#include <QDesktopServices>

namespace zel_plugins {

namespace {
UrlLauncherPlugin::Opener &opener()
{
    static UrlLauncherPlugin::Opener fn = [](const QUrl &url) {
        return QDesktopServices::openUrl(url);
    };
    return fn;
}
} // namespace

void UrlLauncherPlugin::registerWith(engine::PluginRegistrar *registrar)
{
    install(registrar, QStringLiteral("zelvaro/url_launcher"), std::make_unique<UrlLauncherPlugin>());
}

void UrlLauncherPlugin::setOpener(Opener fn)
{
    opener() = std::move(fn);
}

bool UrlLauncherPlugin::isLaunchable(const QUrl &url)
{
    // One-letter schemes are refused because a Windows path such as C:/x parses as scheme "c".
    return url.isValid() && !url.isRelative() && url.scheme().size() > 1;
}

bool UrlLauncherPlugin::isAllowedScheme(const QString &scheme)
{
    static const QStringList allowed = {QStringLiteral("http"), QStringLiteral("https"),
                                        QStringLiteral("mailto"), QStringLiteral("tel")};
    return allowed.contains(scheme, Qt::CaseInsensitive);
}

void UrlLauncherPlugin::handle(const engine::MethodCall &call,
                               std::unique_ptr<engine::MethodResult> result)
{
    const bool launch = call.method == QLatin1String("launch");
    if (!launch && call.method != QLatin1String("canLaunch")) {
        result->notImplemented();
        return;
    }
    // Strict parsing makes a malformed address invalid instead of repairing it.
    const QUrl url(stringArg(call.arguments, "url"), QUrl::StrictMode);
    if (!isLaunchable(url)) {
        // A bad address is an error for "launch" but a plain false for "canLaunch".
        if (launch)
            result->error(QStringLiteral("argument_error"), QStringLiteral("Not a valid address"));
        else
            result->success(engine::Value(false));
        return;
    }
    if (!isAllowedScheme(url.scheme())) {
        if (launch)
            result->error(QStringLiteral("url_refused"),
                          QStringLiteral("Only http, https, mailto and tel addresses are opened"),
                          engine::Value(url.scheme().toStdString()));
        else
            result->success(engine::Value(false));
        return;
    }
    // "canLaunch" never calls the opener; "launch" passes on its verdict.
    result->success(engine::Value(launch ? opener()(url) : true));
}

} // namespace zel_plugins
