#include "file_selector/file_selector_plugin_c_api.h"

#include "file_selector_plugin.h"

void FileSelectorPluginRegisterWithRegistrar(EnginePluginRegistrarRef registrar)
{
    zel_plugins::FileSelectorPlugin::registerWith(
        engine::PluginRegistrarManager::instance().getRegistrar(registrar));
}
