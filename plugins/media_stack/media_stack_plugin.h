#pragma once

#include "plugins/channel_plugin.h"

namespace zel_plugins {

// The media stack (devices, tracks). Its calls are answered by the call engine's
// own layer; the channel exists so the registration order holds.
class MediaStackPlugin : public SilentChannelPlugin
{
public:
    static constexpr const char *kChannel = "zelvaro/media_stack";
    static void registerWith(engine::PluginRegistrar *registrar)
    {
        install(registrar, QString::fromLatin1(kChannel), std::make_unique<MediaStackPlugin>());
    }
};

} // namespace zel_plugins
