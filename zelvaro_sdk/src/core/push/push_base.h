#pragma once

#include "core/push/notification_guard.h"
#include "core/push/notification_platform.h"
#include "core/zelvaro_sdk.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace zel {

// Set-up, showing and the platform details of the local notifications.
class PushBase : public NotificationGuard
{
public:
    static constexpr const char *kAppName = "Zelvaro";
    // Stay the same from version to version: Windows ties the shown
    // notifications and their activation to them.
    static constexpr const char *kAppUserModelId = "Zelvaro.Desktop";
    static constexpr const char *kActivatorGuid = "5b0e6c0a-3f8d-4e51-9a57-2c4d61f0e7a9";

    PushBase();
    ~PushBase() override;

    // Runs once; later calls return at once. A platform without notifications
    // is recorded and leaves showing a no-op.
    virtual QCoro::Task<> setupLocalNotifications();
    virtual void showRemoteMessage(const RemoteMessage &message);

    QCoro::Task<> showLocalNotification(QString body, int id, QString payload, QString title);
    NotificationDetails createNotificationDetails(bool withIcon = true) const;

    bool initialised() const { return m_initialised; }
    // Replaces the notification system (tests); before set-up only.
    void setPlatform(std::unique_ptr<LocalNotificationPlatform> platform);

    // The process-wide instance the start-up uses: the installed one, else `Push`.
    static PushBase &instance();
    static void install(std::unique_ptr<PushBase> push);

protected:
    LocalNotificationPlatform *plugin();

private:
    std::unique_ptr<LocalNotificationPlatform> m_plugin;
    bool m_initialised = false;
};

// The tap handler given at set-up: hands the tapped notification's payload to
// `Push::tapLocalMessage`. Its errors go to the uncaught-error handler.
void backgroundNotificationTap(const NotificationResponse &response);

} // namespace zel
