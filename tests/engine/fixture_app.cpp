/*
 * Gives the engine tests an application library to load, as exported C entry points that share one
 * signature. An entry turns the reference it receives back into an engine, reports itself on a
 * channel through the client messenger and hands the view a root widget. The two failing entries
 * stop before the widget, one of them before it has sent anything.
 */
#include "engine/engine.h"
#include "engine/engine_view.h"
#include "engine/method_channel.h"

#include <QLabel>

#include <stdexcept>

// Reports its arguments on the channel "fixture/entry" and fills the view.
extern "C" ENGINE_APP_EXPORT void engine_app_main(EngineRef ref, int argc, const char *const *argv)
{
    auto *engine = engine::Engine::fromRef(ref);
    engine::ValueList args;
    // Each argument is copied into a string of its own, so the list does not depend on argv
    // afterwards. With argc 0 the call carries an empty list.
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
    auto *engine = engine::Engine::fromRef(ref);
    engine::MethodChannel(engine->clientMessenger(), QStringLiteral("fixture/entry"))
        .invokeMethod(QStringLiteral("other"));
    engine->view()->setRootWidget(new QLabel(QStringLiteral("other")));
}

// Entries that fail: one throws before it has a view, one returns without one.
extern "C" ENGINE_APP_EXPORT void throwing_entry(EngineRef, int, const char *const *)
{
    throw std::runtime_error("no settings to start with");
}

extern "C" ENGINE_APP_EXPORT void viewless_entry(EngineRef ref, int, const char *const *)
{
    engine::MethodChannel(engine::Engine::fromRef(ref)->clientMessenger(),
                          QStringLiteral("fixture/entry"))
        .invokeMethod(QStringLiteral("viewless"));
}
