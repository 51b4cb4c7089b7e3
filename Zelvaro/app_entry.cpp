#include "engine/engine.h"
#include "engine/engine_view.h"

#include <QWidget>

// The entry the engine runs on its UI thread once the plug-ins are registered.
extern "C" ENGINE_APP_EXPORT void engine_app_main(EngineRef ref, int argc, const char *const *argv)
{
    // The client takes no command-line arguments.
    (void)argc;
    (void)argv;
    auto *engine = engine::Engine::fromRef(ref);
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("ZelvaroApp"));
    engine->view()->setRootWidget(root);
}
