/*
 * Resolves the engine's registrar reference to its C++ registrar and registers the launcher plugin
 * there.
 */
#include "url_launcher/url_launcher_plugin_c_api.h"

#include "url_launcher_plugin.h"

void UrlLauncherPluginRegisterWithRegistrar(EnginePluginRegistrarRef registrar)
{
    zel_plugins::UrlLauncherPlugin::registerWith(
        engine::PluginRegistrarManager::instance().getRegistrar(registrar));
}
