/*
 * Resolves the C registrar handle and lets RemoteConfigCorePlugin install its silent channel on
 * it.
 */
#include "remote_config_core/remote_config_core_plugin_c_api.h"

#include "remote_config_core_plugin.h"

void RemoteConfigCorePluginRegisterWithRegistrar(EnginePluginRegistrarRef registrar)
{
    zel_plugins::RemoteConfigCorePlugin::registerWith(
        engine::PluginRegistrarManager::instance().getRegistrar(registrar));
}
