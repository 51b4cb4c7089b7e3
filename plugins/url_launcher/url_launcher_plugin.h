#pragma once

#include "plugins/channel_plugin.h"

#include <QUrl>

#include <functional>

namespace zel_plugins {

// Opens addresses with the system's handler on "zelvaro/url_launcher":
//   "canLaunch" {url} → bool (a valid absolute address of an allowed scheme)
//   "launch" {url} → bool (whether the system accepted it)
// Only http, https, mailto and tel addresses are handed to the system: any
// other scheme could name a local file or start a program of the machine.
// "launch" answers the error "url_refused" for those and "argument_error"
// for what is not an address.
class UrlLauncherPlugin : public ChannelPlugin
{
public:
    using Opener = std::function<bool(const QUrl &)>;

    static void registerWith(engine::PluginRegistrar *registrar);
    void handle(const engine::MethodCall &call,
                std::unique_ptr<engine::MethodResult> result) override;

    // Replaces the system call (tests).
    static void setOpener(Opener opener);
    static bool isLaunchable(const QUrl &url);
    static bool isAllowedScheme(const QString &scheme);
};

} // namespace zel_plugins
