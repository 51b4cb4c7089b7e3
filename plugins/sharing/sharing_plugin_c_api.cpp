/*
 * Resolves the C registrar handle and lets SharingPlugin install its channel on it.
 */
#include "sharing/sharing_plugin_c_api.h"

#include "sharing_plugin.h"

void SharingPluginRegisterWithRegistrar(EnginePluginRegistrarRef registrar)
{
    zel_plugins::SharingPlugin::registerWith(
        engine::PluginRegistrarManager::instance().getRegistrar(registrar));
}
