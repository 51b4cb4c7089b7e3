/*
 * Talks to the desktop's notification service over D-Bus and turns its signals back into tap
 * callbacks. The subscriptions made at set-up must be in place before anything is shown, or a
 * click would go unheard. Two hashes are kept in step: one leads from the service's identifier to
 * the caller's id and payload, the other from the caller's id to the service's identifier. A
 * successful reply fills both, and a closed signal clears both.
 */
#include "core/push/dbus_notification_platform.h"

#include "core/push/notification_markup.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace zel {

DbusNotificationPlatform::DbusNotificationPlatform(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{}

DbusNotificationPlatform::~DbusNotificationPlatform() = default;

QCoro::Task<> DbusNotificationPlatform::initialize(LocalNotificationSettings settings)
{
    m_settings = std::move(settings);
    if (!m_bus.isConnected())
        throw MissingPlatformImplementation(QStringLiteral("no session bus"));
    // Subscribes once; a repeated call only replaces the settings, since a second subscription
    // would deliver each click twice.
    if (!m_connected) {
        // Naming the service makes the bus deliver only signals its current
        // owner sends: nobody else on the bus can fake a click.
        const QString service = QLatin1String(kService);
        m_connected = m_bus.connect(service, QLatin1String(kPath), QLatin1String(kInterface),
                                    QStringLiteral("ActionInvoked"), this,
                                    SLOT(onActionInvoked(uint, QString))) &&
                      m_bus.connect(service, QLatin1String(kPath), QLatin1String(kInterface),
                                    QStringLiteral("NotificationClosed"), this,
                                    SLOT(onNotificationClosed(uint, uint)));
        if (!m_connected)
            throw NotificationPlatformError(QStringLiteral("dbus"), m_bus.lastError().message());
    }
    co_return;
}

QCoro::Task<> DbusNotificationPlatform::show(int id, QString title, QString body, QString payload,
                                             NotificationDetails details)
{
    if (!m_connected)
        throw NotificationPlatformError(QStringLiteral("not_initialized"),
                                        QStringLiteral("local notifications are not set up"));
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                       QLatin1String(kInterface), QStringLiteral("Notify"));
    // 0 asks the service for a new notification; it never hands out 0 as an identifier, so 0 can
    // also stand for "not shown" here.
    const uint replaces = m_serverIdOf.value(id, 0);
    QVariantMap hints;
    if (details.withIcon)
        hints.insert(QStringLiteral("desktop-entry"), m_settings.appName.toLower());
    // The order and exact types follow the service's Notify signature: the identifier must be
    // unsigned and the timeout a signed int. Actions are key and label pairs, here "default" with
    // an empty label, and -1 leaves the expiry to the service.
    call << m_settings.appName << replaces << QString() << title
         << escapeNotificationBodyMarkup(body) << QStringList{QStringLiteral("default"), QString()}
         << hints << int(-1);
    QDBusPendingCall pending = m_bus.asyncCall(call);
    const QDBusMessage answer = co_await pending;
    const QDBusPendingReply<uint> reply = answer;
    // Throwing before the hashes change keeps the earlier notification's entry, so it can still be
    // clicked.
    if (reply.isError())
        throw NotificationPlatformError(reply.error().name(), reply.error().message());
    const uint serverId = reply.value();
    // The service may answer with a new identifier. If id 7 was shown as 12 and now comes back as
    // 13, entry 12 goes, so a late closed signal for 12 cannot remove the mapping from 7 to 13.
    if (replaces != 0 && replaces != serverId)
        m_shown.remove(replaces);
    m_shown.insert(serverId, Shown{id, std::move(payload)});
    m_serverIdOf.insert(id, serverId);
}

void DbusNotificationPlatform::onActionInvoked(uint serverId, const QString &actionKey)
{
    if (actionKey != QLatin1String("default"))
        return;
    const auto it = m_shown.constFind(serverId);
    if (it == m_shown.constEnd())
        return; // another program's notification
    // Copies the payload out first, so the handler may change the hash without invalidating what
    // it was given.
    const NotificationResponse response{it->payload};
    if (m_settings.onTap)
        m_settings.onTap(response);
}

void DbusNotificationPlatform::onNotificationClosed(uint serverId, uint reason)
{
    Q_UNUSED(reason)
    const auto it = m_shown.find(serverId);
    if (it == m_shown.end())
        return;
    // Must come before the erase, which invalidates the iterator that supplies the id.
    m_serverIdOf.remove(it->id);
    m_shown.erase(it);
}

} // namespace zel
