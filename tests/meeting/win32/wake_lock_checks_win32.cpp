// Checks of the screen wake lock's Win32 layer. Cross-compiled with MinGW-w64
// and run by ctest under Wine. Exit code 0 when every check passes.

#include "screen_wake_lock_win32.h"

#include <windows.h>

#include <cstdio>

namespace {

int g_failures = 0;

void check(bool ok, const char *what)
{
    if (!ok) {
        ++g_failures;
        std::printf("FAIL: %s\n", what);
    }
}

} // namespace

int main()
{
    check(zel::zelSetDisplayRequired(true), "display required is set");
    // The previous state comes back from the next call: the display flag is in it.
    const EXECUTION_STATE held =
        SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
    check((held & ES_DISPLAY_REQUIRED) != 0, "the display flag was held");
    check(zel::zelSetDisplayRequired(false), "display required is cleared");
    const EXECUTION_STATE released = SetThreadExecutionState(ES_CONTINUOUS);
    check((released & ES_DISPLAY_REQUIRED) == 0, "the display flag was released");
    check(zel::zelSetDisplayRequired(false), "clearing twice is harmless");
    std::printf("%s\n", g_failures == 0 ? "wake lock checks passed" : "wake lock checks failed");
    return g_failures == 0 ? 0 : 1;
}
