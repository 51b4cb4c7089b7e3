#include "core/global_provider.h"

namespace zel {

GlobalProvider &GlobalProvider::instance()
{
    static auto *container = new GlobalProvider; // outlives every view
    return *container;
}

} // namespace zel
