#pragma once

// The C view of the engine that plug-in libraries and the application library
// are bound to: opaque handles and the signatures of their exports.

#include "engine_export.h"

#ifdef __cplusplus
extern "C" {
#endif

// The engine's registrar of one named plug-in.
typedef struct EnginePluginRegistrar *EnginePluginRegistrarRef;
// The running engine, as handed to the application library's entry.
typedef struct EngineInstance *EngineRef;

// Every plug-in library exports one function of this shape.
typedef void (*EnginePluginRegisterFunction)(EnginePluginRegistrarRef registrar);

// The application library's entry: the engine, then the entry arguments.
typedef void (*EngineAppEntryFunction)(EngineRef engine, int argc, const char *const *argv);

#ifdef __cplusplus
}
#endif

// Export of the application library's entry.
#if defined(_WIN32)
#define ENGINE_APP_EXPORT __declspec(dllexport)
#else
#define ENGINE_APP_EXPORT __attribute__((visibility("default")))
#endif

// The entry the engine runs when the project names none.
#define ENGINE_DEFAULT_ENTRY_POINT "engine_app_main"
