#pragma once

#include "core/push/notification_platform.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

namespace zel {

// The freedesktop desktop notification service ("org.freedesktop.Notifications")
// over D-Bus, asynchronously: Notify with a default action, and its
// ActionInvoked and NotificationClosed signals. Bodies are escaped for the
// service's body markup; the summary is plain text to the service.
class DbusNotificationPlatform : public QObject, public LocalNotificationPlatform
{
    Q_OBJECT
public:
    static constexpr const char *kService = "org.freedesktop.Notifications";
    static constexpr const char *kPath = "/org/freedesktop/Notifications";
    static constexpr const char *kInterface = "org.freedesktop.Notifications";

    explicit DbusNotificationPlatform(QDBusConnection bus = QDBusConnection::sessionBus(),
                                      QObject *parent = nullptr);
    ~DbusNotificationPlatform() override;

    QCoro::Task<> initialize(LocalNotificationSettings settings) override;
    QCoro::Task<> show(int id, QString title, QString body, QString payload,
                       NotificationDetails details) override;

    // Notifications that the service still shows (tests).
    int shownCount() const { return int(m_shown.size()); }

private Q_SLOTS:
    void onActionInvoked(uint serverId, const QString &actionKey);
    void onNotificationClosed(uint serverId, uint reason);

private:
    struct Shown
    {
        int id = 0;
        QString payload;
    };

    QDBusConnection m_bus;
    LocalNotificationSettings m_settings;
    bool m_connected = false;
    // The service's identifier of each notification it still shows.
    QHash<uint, Shown> m_shown;
    QHash<int, uint> m_serverIdOf;
};

} // namespace zel
