/*
 * Connects the client's notifications to the platform's system. The platform object is created on
 * first need and kept; set-up and showing both run inside the guard, so a missing or failing
 * platform is recorded instead of thrown. The tap handler passed at set-up leads back to the
 * payload parsing in Push.
 */
#include "core/push/push_base.h"

#include "core/push/push.h"
#include "utils/detached.h"

namespace zel {

PushBase::PushBase() = default;
PushBase::~PushBase() = default;

void PushBase::setPlatform(std::unique_ptr<LocalNotificationPlatform> platform)
{
    m_plugin = std::move(platform);
}

LocalNotificationPlatform *PushBase::plugin()
{
    // A null result is not remembered, so on a system without notifications the factory is asked
    // again on each call.
    if (!m_plugin)
        m_plugin = createLocalNotificationPlatform();
    return m_plugin.get();
}

QCoro::Task<> PushBase::setupLocalNotifications()
{
    if (m_initialised)
        co_return;
    // Set before the first suspension, so a second call made while set-up is still waiting returns
    // at once. It stays set after a failure too: it means set-up was tried, not that it worked.
    m_initialised = true;
    LocalNotificationSettings settings{QLatin1String(kAppName), QLatin1String(kAppUserModelId),
                                       QLatin1String(kActivatorGuid), backgroundNotificationTap};
    auto task = guardNotificationCall(
        [this, settings]() -> QCoro::Task<> {
            // Looked up inside the guarded call, so that a null platform becomes a recorded error
            // like any other refusal.
            LocalNotificationPlatform *platform = plugin();
            if (!platform)
                throw MissingPlatformImplementation(
                    QStringLiteral("no local notifications on this system"));
            co_await platform->initialize(settings);
        },
        {QStringLiteral("setup")});
    co_await std::move(task);
}

void PushBase::showRemoteMessage(const RemoteMessage &message)
{
    Q_UNUSED(message)
}

QCoro::Task<> PushBase::showLocalNotification(QString body, int id, QString payload, QString title)
{
    const NotificationDetails details = createNotificationDetails();
    auto task = guardNotificationCall(
        [this, body, id, payload, title, details]() -> QCoro::Task<> {
            LocalNotificationPlatform *platform = plugin();
            if (!platform)
                throw MissingPlatformImplementation(
                    QStringLiteral("no local notifications on this system"));
            // The platform takes the title before the body, the reverse of this method's own
            // parameters; both are QString, so a swap would compile unnoticed.
            co_await platform->show(id, title, body, payload, details);
        },
        {QStringLiteral("show")});
    co_await std::move(task);
}

NotificationDetails PushBase::createNotificationDetails(bool withIcon) const
{
    return NotificationDetails{withIcon};
}

namespace {
std::unique_ptr<PushBase> &installed()
{
    static std::unique_ptr<PushBase> push;
    return push;
}
} // namespace

PushBase &PushBase::instance()
{
    // Checked on each call, so an instance installed later takes over; references obtained earlier
    // do not follow it.
    if (auto &push = installed())
        return *push;
    return Push::instance();
}

void PushBase::install(std::unique_ptr<PushBase> push)
{
    installed() = std::move(push);
}

void backgroundNotificationTap(const NotificationResponse &response)
{
    // Runs in a guarded zone because the payload parsing throws on malformed text, and the caller
    // here is a platform callback.
    guardedZone([&] { Push::tapLocalMessage(response.payload); }, QStringLiteral("push_tap"));
}

} // namespace zel
