#include "engine/engine.h"
#include "engine/engine_view.h"
#include "engine/method_channel.h"

#include <QLabel>

// Reports its arguments on the channel "fixture/entry" and fills the view.
extern "C" ENGINE_APP_EXPORT void engine_app_main(EngineRef ref, int argc, const char *const *argv)
{
    auto *engine = engine::Engine::fromRef(ref);
    engine::ValueList args;
    for (int i = 0; i < argc; ++i)
        args.emplace_back(std::string(argv[i]));
    engine::MethodChannel(engine->clientMessenger(), QStringLiteral("fixture/entry"))
        .invokeMethod(QStringLiteral("started"), engine::Value(std::move(args)));
    auto *label = new QLabel(QStringLiteral("fixture"));
    label->setObjectName(QStringLiteral("fixtureRoot"));
    engine->view()->setRootWidget(label);
}

extern "C" ENGINE_APP_EXPORT void other_entry(EngineRef ref, int, const char *const *)
{
    engine::MethodChannel(engine::Engine::fromRef(ref)->clientMessenger(),
                          QStringLiteral("fixture/entry"))
        .invokeMethod(QStringLiteral("other"));
}
