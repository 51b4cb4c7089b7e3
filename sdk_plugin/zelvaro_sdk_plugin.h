#pragma once

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"

#include <memory>

namespace zelvaro_sdk {

// The SDK's native plug-in: answers "getPlatformVersion" on the channel
// "zelvaro_sdk"; keeps no state.
class ZelvaroSdkPlugin : public engine::Plugin
{
public:
    static constexpr const char *kChannelName = "zelvaro_sdk";

    static void Register(engine::PluginRegistrar *registrar);

    ZelvaroSdkPlugin() = default;
    ~ZelvaroSdkPlugin() override = default;

    ZelvaroSdkPlugin(const ZelvaroSdkPlugin &) = delete;
    ZelvaroSdkPlugin &operator=(const ZelvaroSdkPlugin &) = delete;

    void OnMethodCall(const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result);
};

} // namespace zelvaro_sdk
