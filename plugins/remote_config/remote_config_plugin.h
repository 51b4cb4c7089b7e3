#pragma once

#include "plugins/channel_plugin.h"

namespace zel_plugins {

// The remote-configuration plug-in. No remote configuration is reachable from
// this client, so it answers no values: every call is "not implemented".
class RemoteConfigPlugin : public SilentChannelPlugin
{
public:
    static constexpr const char *kChannel = "zelvaro/remote_config";
    static void registerWith(engine::PluginRegistrar *registrar)
    {
        install(registrar, QString::fromLatin1(kChannel), std::make_unique<RemoteConfigPlugin>());
    }
};

} // namespace zel_plugins
