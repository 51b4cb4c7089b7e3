#pragma once

#include "plugins/channel_plugin.h"

namespace zel_plugins {

// Sharing on "zelvaro/sharing". A desktop has no share sheet: what is shared
// goes to the clipboard and the answer is "copied".
//   "share" {text, subject}
//   "shareFiles" {paths: [...], text}
class SharingPlugin : public ChannelPlugin
{
public:
    static void registerWith(engine::PluginRegistrar *registrar);
    void handle(const engine::MethodCall &call,
                std::unique_ptr<engine::MethodResult> result) override;
};

} // namespace zel_plugins
