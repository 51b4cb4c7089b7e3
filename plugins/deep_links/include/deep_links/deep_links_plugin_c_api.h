#pragma once

#include "engine/plugin_api.h"
#include "plugins/plugin_export.h"

#ifdef __cplusplus
extern "C" {
#endif

ZEL_PLUGIN_API void DeepLinksPluginRegisterWithRegistrar(EnginePluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif
