/*
 * Lets the connectivity plug-in be registered through a plain function, from a registrar
 * reference.
 */
#include "connectivity/connectivity_plugin_c_api.h"

#include "connectivity_plugin.h"

void ConnectivityPluginRegisterWithRegistrar(EnginePluginRegistrarRef registrar)
{
    zel_plugins::ConnectivityPlugin::registerWith(
        engine::PluginRegistrarManager::instance().getRegistrar(registrar));
}
