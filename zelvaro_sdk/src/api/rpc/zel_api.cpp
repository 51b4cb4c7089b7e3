/*
 * Holds the facade by a pointer that is never deleted.
 */
#include "api/rpc/zel_api.h"

namespace zel {

ZelApi &ZelApi::instance()
{
    static auto *api = new ZelApi;
    return *api;
}

} // namespace zel
