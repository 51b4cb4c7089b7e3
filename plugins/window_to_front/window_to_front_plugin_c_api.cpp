/*
 * Turns the engine's registrar reference into the C++ registrar and registers the window plugin on
 * it.
 */
#include "window_to_front/window_to_front_plugin_c_api.h"

#include "window_to_front_plugin.h"

void WindowToFrontPluginRegisterWithRegistrar(EnginePluginRegistrarRef registrar)
{
    zel_plugins::WindowToFrontPlugin::registerWith(
        engine::PluginRegistrarManager::instance().getRegistrar(registrar));
}
