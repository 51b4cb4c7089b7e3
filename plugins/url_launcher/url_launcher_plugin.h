#pragma once

#include "plugins/channel_plugin.h"

#include <QUrl>

#include <functional>

namespace zel_plugins {

// Opens addresses with the system's handler on "zelvaro/url_launcher":
//   "canLaunch" {url} → bool (a valid absolute address)
//   "launch" {url} → bool (whether the system accepted it)
// Which schemes may be opened is the client's decision; this only refuses
// what is not an address.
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
};

} // namespace zel_plugins
