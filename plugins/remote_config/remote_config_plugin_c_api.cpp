/*
 * Resolves the C registrar handle and lets RemoteConfigPlugin install its channel on it.
 */
#include "remote_config/remote_config_plugin_c_api.h"

#include "remote_config_plugin.h"

void RemoteConfigPluginRegisterWithRegistrar(EnginePluginRegistrarRef registrar)
{
    zel_plugins::RemoteConfigPlugin::registerWith(
        engine::PluginRegistrarManager::instance().getRegistrar(registrar));
}
