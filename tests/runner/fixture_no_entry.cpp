#include "engine/plugin_api.h"

// A library without the engine's entry point.
extern "C" ENGINE_APP_EXPORT int not_the_entry()
{
    return 0;
}
