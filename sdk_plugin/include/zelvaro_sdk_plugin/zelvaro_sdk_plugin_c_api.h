/*
 * Declares the SDK plug-in's C entry point: on Windows exported while the plug-in is built and
 * imported otherwise, elsewhere given default visibility.
 */
#pragma once

#include "engine/plugin_api.h"

#if defined(_WIN32)
#if defined(ZELVARO_SDK_PLUGIN_BUILDING)
#define ZELVARO_SDK_PLUGIN_EXPORT __declspec(dllexport)
#else
#define ZELVARO_SDK_PLUGIN_EXPORT __declspec(dllimport)
#endif
#else
#define ZELVARO_SDK_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

ZELVARO_SDK_PLUGIN_EXPORT void
ZelvaroSdkPluginCApiRegisterWithRegistrar(EnginePluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif
