#pragma once

// Symbols of the engine library that plug-ins, the runner and the application
// library use across library borders.
#if defined(_WIN32)
#if defined(ENGINE_BUILDING_LIBRARY)
#define ENGINE_EXPORT __declspec(dllexport)
#else
#define ENGINE_EXPORT __declspec(dllimport)
#endif
#else
#define ENGINE_EXPORT __attribute__((visibility("default")))
#endif
