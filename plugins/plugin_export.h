#pragma once

// Export of a plug-in library's registration function.
#if defined(_WIN32)
#if defined(ZEL_PLUGIN_BUILDING)
#define ZEL_PLUGIN_API __declspec(dllexport)
#else
#define ZEL_PLUGIN_API __declspec(dllimport)
#endif
#else
#define ZEL_PLUGIN_API __attribute__((visibility("default")))
#endif
