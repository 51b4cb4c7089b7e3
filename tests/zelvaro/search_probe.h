#pragma once

#include "core/routing/zel_router.h"
#include "screens/search/unified_search_screen.h"

namespace zeltest {

// The search screen on top of the running client's router, if it shows.
inline zel::UnifiedSearchScreen *searchScreen()
{
    QWidget *page = zel::ZelRouter::instance().currentPage();
    if (!page)
        return nullptr;
    if (auto *screen = qobject_cast<zel::UnifiedSearchScreen *>(page))
        return screen;
    return page->findChild<zel::UnifiedSearchScreen *>();
}

} // namespace zeltest
