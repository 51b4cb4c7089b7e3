#pragma once

#include <QString>

#include <functional>

namespace zel {

// Services of the application core that the kit calls, reached through small
// hooks so the kit does not depend on the core. The application wires them at
// start; until then they do nothing (analytics) or answer "cannot go back".
class ZelUiHooks
{
public:
    // Reports the analytics event "ui_control" with a control and a screen.
    using UiControlReporter = std::function<void(const QString &control, const QString &screen)>;
    static void setUiControlReporter(UiControlReporter reporter);
    static void reportUiControl(const QString &control, const QString &screen);

    // Back navigation of the router (or the navigator when there is no router).
    struct BackNavigation
    {
        std::function<bool()> canGoBack;
        std::function<void()> goBack;
    };
    static void setBackNavigation(BackNavigation navigation);
    static bool canGoBack();
    static void goBack();
};

} // namespace zel
