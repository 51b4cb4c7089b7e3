#include "media_stack/media_stack_plugin_c_api.h"

#include "media_stack_plugin.h"

void MediaStackPluginRegisterWithRegistrar(EnginePluginRegistrarRef registrar)
{
    zel_plugins::MediaStackPlugin::registerWith(
        engine::PluginRegistrarManager::instance().getRegistrar(registrar));
}
