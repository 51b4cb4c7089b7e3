#pragma once

#include <QtGlobal>

#include <malloc.h>

#include <cstddef>

// The live heap as AddressSanitizer counts it; absent in builds without it.
// Looked up at run time, since g++ and clang name the sanitizer's macro
// differently.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace zeltest {

// The heap the process holds: live allocations (under the address sanitizer
// without the freed blocks it keeps back to catch late uses; mallinfo2 reports
// nothing there).
inline qint64 liveHeap()
{
    if (&__sanitizer_get_current_allocated_bytes != nullptr)
        return qint64(__sanitizer_get_current_allocated_bytes());
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

} // namespace zeltest
