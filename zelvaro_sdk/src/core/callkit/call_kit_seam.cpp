#include "core/callkit/call_kit_seam.h"

namespace zel {

namespace {
CallKitSeam *&installed()
{
    static CallKitSeam *engine = nullptr;
    return engine;
}
} // namespace

CallKitSeam &CallKitSeam::instance()
{
    if (CallKitSeam *engine = installed())
        return *engine;
    // Never freed, like the engine that replaces it.
    static auto *idle = new CallKitSeam;
    return *idle;
}

void CallKitSeam::install(CallKitSeam *engine)
{
    installed() = engine;
}

} // namespace zel
