#include "deep_links/deep_links_plugin_c_api.h"

#include "deep_links_plugin.h"

void DeepLinksPluginRegisterWithRegistrar(EnginePluginRegistrarRef registrar)
{
    zel_plugins::DeepLinksPlugin::registerWith(
        engine::PluginRegistrarManager::instance().getRegistrar(registrar));
}
