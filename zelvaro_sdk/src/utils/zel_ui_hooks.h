#pragma once

#include <QString>

#include <functional>

namespace zel {

// Services that the kit calls and others provide, reached through small hooks:
// the router installs its back navigation, the application the analytics
// reporter. Until then they do nothing (analytics) or answer "cannot go back".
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
