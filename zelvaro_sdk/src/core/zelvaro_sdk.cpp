/*
 * Holds the application settings for the process and starts the client with them. The first use of
 * the singleton also gives Config a source that reads the server address back from these settings.
 * Initialization stores the settings before awaiting the start-up, and reading them while none are
 * stored throws. Background push messages are logged and then handed to PushBase.
 */
#include "core/zelvaro_sdk.h"

#include "api/config.h"
#include "core/initialize_app.h"
#include "core/startup_hooks.h"
#include "utils/logger.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace zel {

ZelvaroSdk &ZelvaroSdk::instance()
{
    static auto *sdk = [] {
        // The address builders of the wire read the default server address
        // from the settings held here.
        Config::setBaseUrlSource([] { return instance().appSettings().serverAddress; });
        // Never deleted, so it stays valid while other statics are destroyed at exit. The source
        // above calls instance() itself and must not be invoked until this initializer has
        // returned.
        return new ZelvaroSdk;
    }();
    return *sdk;
}

QCoro::Task<> ZelvaroSdk::initialize(AppSettings settings,
                                     BackgroundMessageHandler backgroundMessageHandler,
                                     bool setupFromBackground)
{
    // Every later reader finds the settings, even before the first wait.
    m_appSettings = std::move(settings);
    Q_UNUSED(backgroundMessageHandler)
    co_await initializeApp(setupFromBackground);
}

const AppSettings &ZelvaroSdk::appSettings() const
{
    if (!m_appSettings)
        throw std::logic_error("ZelvaroSdk._appSettings has not been initialized");
    return *m_appSettings;
}

QCoro::Task<> ZelvaroSdk::backgroundPushHandler(RemoteMessage message)
{
    const QString data = QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(message.data)).toJson(QJsonDocument::Compact));
    slog().info(QLatin1String("backgroundMessage: ") + message.messageId + QLatin1String("  ") +
                data);
    PushBase::instance().showRemoteMessage(message);
    co_return;
}

namespace {
std::unique_ptr<EventsNotifierHook> &eventsHook()
{
    // Starts with the base hook, so instance() has an object to return before install is called.
    static std::unique_ptr<EventsNotifierHook> hook = std::make_unique<EventsNotifierHook>();
    return hook;
}
} // namespace

EventsNotifierHook &EventsNotifierHook::instance()
{
    return *eventsHook();
}

void EventsNotifierHook::install(std::unique_ptr<EventsNotifierHook> hook)
{
    // Destroys the previous hook, so a reference taken from instance() earlier must not be kept.
    // The new hook must not be null, as instance() dereferences it.
    eventsHook() = std::move(hook);
}

} // namespace zel
