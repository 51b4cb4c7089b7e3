#pragma once

#include "engine/plugin_api.h"
#include "engine/plugin_registrar.h"

#include <array>

struct PluginRegistration
{
    const char *registrarName;
    EnginePluginRegisterFunction registerWithRegistrar;
};

// Every native plug-in, in the order it is registered.
const std::array<PluginRegistration, 15> &pluginRegistrationTable();

// For each row in order: ask the engine for the row's registrar, then call the
// row's registration function with it.
void RegisterAllPlugins(engine::PluginRegistry *registry);
