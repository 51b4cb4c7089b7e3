// The display-required state of Windows. No toolkit code: it compiles on its
// own with MinGW-w64.
#ifdef _WIN32
#include "screen_wake_lock_win32.h"

#include <windows.h>

namespace zel {

bool zelSetDisplayRequired(bool required)
{
    const EXECUTION_STATE state =
        required ? (ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED) : ES_CONTINUOUS;
    return SetThreadExecutionState(state) != 0;
}

} // namespace zel
#endif
