/*
 * Holds the installed callbacks in function-local statics, which exist from their first use,
 * whichever side comes first. Installing a hook replaces the previous one.
 */
#include "utils/zel_ui_hooks.h"

namespace zel {

namespace {
ZelUiHooks::UiControlReporter &reporter()
{
    static ZelUiHooks::UiControlReporter r;
    return r;
}

ZelUiHooks::BackNavigation &navigation()
{
    static ZelUiHooks::BackNavigation n;
    return n;
}
} // namespace

void ZelUiHooks::setUiControlReporter(UiControlReporter r)
{
    reporter() = std::move(r);
}

void ZelUiHooks::reportUiControl(const QString &control, const QString &screen)
{
    if (reporter())
        reporter()(control, screen);
}

void ZelUiHooks::setBackNavigation(BackNavigation n)
{
    navigation() = std::move(n);
}

bool ZelUiHooks::canGoBack()
{
    return navigation().canGoBack && navigation().canGoBack();
}

void ZelUiHooks::goBack()
{
    // Asks again here, so a caller that did not check cannot trigger navigation when there is
    // nowhere to go.
    if (canGoBack() && navigation().goBack)
        navigation().goBack();
}

} // namespace zel
