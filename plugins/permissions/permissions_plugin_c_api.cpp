/*
 * Resolves the C registrar handle and lets PermissionsPlugin install its channel on it.
 */
#include "permissions/permissions_plugin_c_api.h"

#include "permissions_plugin.h"

void PermissionsPluginRegisterWithRegistrar(EnginePluginRegistrarRef registrar)
{
    zel_plugins::PermissionsPlugin::registerWith(
        engine::PluginRegistrarManager::instance().getRegistrar(registrar));
}
