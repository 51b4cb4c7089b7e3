#include "core/callkit/call_kit.h"

namespace zel {

CallKit &CallKit::instance()
{
    static auto *kit = new CallKit;
    return *kit;
}

} // namespace zel
