#include "Zelvaro/actor_opening_binding.h"
#include "Zelvaro/app_settings.h"
#include "Zelvaro/call_kit_binding.h"
#include "Zelvaro/kit_bindings.h"
#include "Zelvaro/zel_root_view.h"

#include "api/rpc/rpc_actor.h"
#include "core/analytics/zel_analytics.h"
#include "core/app_binding.h"
#include "core/global_provider.h"
#include "core/services/actors_service.h"
#include "core/zelvaro_app.h"
#include "engine/engine.h"
#include "engine/engine_application.h"
#include "engine/engine_view.h"
#include "providers/settings_notifier.h"
#include "providers/zel.h"
#include "screens/meeting/meeting_mini_widget.h"
#include "utils/detached.h"

// The entry the engine runs on its UI thread once the plug-ins are registered.
extern "C" ENGINE_APP_EXPORT void engine_app_main(EngineRef ref, int argc, const char *const *argv)
{
    // The client takes no command-line arguments.
    (void)argc;
    (void)argv;
    // Whatever escapes the client's own code goes to the uncaught-error recorder.
    zel::setUncaughtHandler([](const std::exception_ptr &error, const QString &source) {
        zel::ZelAnalytics::recordUncaught(error, QString(), source);
    });
    // And so does whatever escapes a slot or an event handler: the host's
    // application object catches it where it delivers the event.
    engine::EngineApplication::setUncaughtErrorHandler(
        [](const std::exception_ptr &error, const QString &where) {
            zel::ZelAnalytics::recordUncaught(error, where, QStringLiteral("event_loop"));
        });
    zel::guardedZone(
        [ref] {
            auto *engine = engine::Engine::fromRef(ref);
            zel::AppBinding::ensureInitialized(engine);
            zel_app::bindKitServices();
            // The system's preferred languages come from the engine, which
            // reports their changes while the client runs; with "System
            // language" chosen the interface follows them at once.
            zel::Settings::systemLocales = [engine] { return engine->preferredLanguages(); };
            QObject::connect(engine, &engine::Engine::localesChanged,
                             &zel::GlobalProvider::instance().read<zel::Settings>(),
                             &zel::Settings::didChangeLocales);
            // Every shared actor the lists and screens show comes from the server.
            zel::ActorsService::instance().setSource(std::make_shared<zel::RpcActorSource>());
            zel::bindActorOpening(zel::zelNotifier());
            // Before the start-up touches the call engine.
            zel::bindCallKit(zel::zelNotifier());
            // Started, not awaited: the root view runs while start-up goes on.
            zel::detached(zel::ZelvaroSdk::instance().initialize(zel_app::getAppSettings(),
                                                                 zel_app::backgroundPushHandler),
                          QStringLiteral("zone"));
            zel::ZelvaroApp::setRootViewFactory(
                [](QWidget *parent) -> QWidget * { return new zel::ZelRootView(parent); });
            zel::ZelvaroApp::setMiniWindowFactory(
                [](QWidget *parent) -> QWidget * { return new zel::MeetingMiniWidget(parent); });
            engine->view()->setRootWidget(new zel::ZelvaroApp);
        },
        QStringLiteral("zone"));
}
