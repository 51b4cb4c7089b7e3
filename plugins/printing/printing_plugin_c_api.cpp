#include "printing/printing_plugin_c_api.h"

#include "printing_plugin.h"

void PrintingPluginRegisterWithRegistrar(EnginePluginRegistrarRef registrar)
{
    zel_plugins::PrintingPlugin::registerWith(
        engine::PluginRegistrarManager::instance().getRegistrar(registrar));
}
