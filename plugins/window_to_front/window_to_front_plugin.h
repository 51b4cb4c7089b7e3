#pragma once

#include "plugins/channel_plugin.h"

namespace zel_plugins {

// "activate" on "zelvaro/window_to_front": restores the main window when it is
// minimised, raises it and gives it the focus.
class WindowToFrontPlugin : public ChannelPlugin
{
public:
    static void registerWith(engine::PluginRegistrar *registrar);
    void handle(const engine::MethodCall &call,
                std::unique_ptr<engine::MethodResult> result) override;
};

} // namespace zel_plugins
