#include "engine/engine.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

// An application library whose entry fails: with "--throw" it throws, else it
// returns without having created its view, as a client whose start-up failed
// inside its own guard does.
extern "C" ENGINE_APP_EXPORT void engine_app_main(EngineRef, int argc, const char *const *argv)
{
    std::printf("entry ran\n");
    std::fflush(stdout);
    if (argc > 0 && std::strcmp(argv[0], "--throw") == 0)
        throw std::runtime_error("the settings cannot be read");
}
