#pragma once

#include "plugins/channel_plugin.h"

namespace zel_plugins {

// The remote-configuration SDK's core. The client never initialises it, so its
// channel receives no calls; any call is answered "not implemented".
class RemoteConfigCorePlugin : public SilentChannelPlugin
{
public:
    static constexpr const char *kChannel = "zelvaro/remote_config_core";
    static void registerWith(engine::PluginRegistrar *registrar)
    {
        install(registrar, QString::fromLatin1(kChannel), std::make_unique<RemoteConfigCorePlugin>());
    }
};

} // namespace zel_plugins
