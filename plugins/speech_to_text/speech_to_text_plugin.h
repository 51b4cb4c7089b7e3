#pragma once

#include "plugins/channel_plugin.h"

namespace zel_plugins {

// Speech recognition on "zelvaro/speech_to_text". No recogniser exists on this
// system, which the plug-in reports plainly:
//   "initialize" → false, "hasPermission" → true, "locales" → []
//   "listen" → error "unavailable"; "stop", "cancel" → null
class SpeechToTextPlugin : public ChannelPlugin
{
public:
    static void registerWith(engine::PluginRegistrar *registrar);
    void handle(const engine::MethodCall &call,
                std::unique_ptr<engine::MethodResult> result) override;
};

} // namespace zel_plugins
