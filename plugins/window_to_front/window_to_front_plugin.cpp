/*
 * Answers one method call: it finds the window that holds the engine's view and brings it forward,
 * and each path answers the result exactly once.
 */
#include "window_to_front_plugin.h"

#include <QWidget>

namespace zel_plugins {

void WindowToFrontPlugin::registerWith(engine::PluginRegistrar *registrar)
{
    install(registrar, QStringLiteral("zelvaro/window_to_front"),
            std::make_unique<WindowToFrontPlugin>());
}

void WindowToFrontPlugin::handle(const engine::MethodCall &call,
                                 std::unique_ptr<engine::MethodResult> result)
{
    if (call.method != QLatin1String("activate")) {
        result->notImplemented();
        return;
    }
    QWidget *view = registrar()->view();
    if (!view) {
        result->error(QStringLiteral("no_window"), QStringLiteral("The engine has no window"));
        return;
    }
    QWidget *window = view->window();
    // raise() does not undo minimising, and clearing just that one flag keeps a maximised window
    // maximised when it returns.
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
    window->activateWindow();
    result->success();
}

} // namespace zel_plugins
