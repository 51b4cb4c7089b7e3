/*
 * Turns the C registrar handle into the C++ registrar and registers the plug-in with it.
 */
#include "zelvaro_sdk_plugin/zelvaro_sdk_plugin_c_api.h"

#include "zelvaro_sdk_plugin.h"

void ZelvaroSdkPluginCApiRegisterWithRegistrar(EnginePluginRegistrarRef registrar)
{
    zelvaro_sdk::ZelvaroSdkPlugin::Register(
        engine::PluginRegistrarManager::instance().getRegistrar(registrar));
}
