#include "engine/engine.h"
#include "engine/engine_view.h"

#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <cstring>

// An application library for the runner's tests: prints every argument it
// receives as "arg:" and its bytes in hex, fills the view, and, when its first
// argument is "--close-after-first-frame", closes the main window once the
// first frame is drawn, as a user would.
extern "C" ENGINE_APP_EXPORT void engine_app_main(EngineRef ref, int argc, const char *const *argv)
{
    auto *engine = engine::Engine::fromRef(ref);
    for (int i = 0; i < argc; ++i) {
        std::printf("arg:");
        for (const char *p = argv[i]; *p; ++p)
            std::printf("%02x", static_cast<unsigned char>(*p));
        std::printf("\n");
    }
    std::fflush(stdout);
    auto *label = new QLabel(QStringLiteral("fixture"));
    label->setObjectName(QStringLiteral("fixtureRoot"));
    label->setFocusPolicy(Qt::StrongFocus);
    engine->view()->setRootWidget(label);
    if (argc > 0 && std::strcmp(argv[0], "--close-after-first-frame") == 0) {
        QObject::connect(engine, &engine::Engine::firstFrameRasterized, engine, [engine] {
            QTimer::singleShot(0, engine, [engine] {
                if (engine->view())
                    engine->view()->window()->close();
            });
        });
    }
}
