#pragma once

#include "plugins/channel_plugin.h"

namespace zel_plugins {

// Permissions on "zelvaro/permissions". A desktop grants microphone, camera and
// notifications to the program itself:
//   "checkPermissionStatus" {permission} → "granted"
//   "requestPermissions" {permissions: [names]} → {name: "granted", …}
class PermissionsPlugin : public ChannelPlugin
{
public:
    static void registerWith(engine::PluginRegistrar *registrar);
    void handle(const engine::MethodCall &call,
                std::unique_ptr<engine::MethodResult> result) override;
};

} // namespace zel_plugins
