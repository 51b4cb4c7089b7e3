#pragma once

#include "core/push/notification_platform.h"
#include "core/push/win32_balloon.h"

#include <QHash>

namespace zel {

// Windows: balloons of the program's notification-area icon. The balloon
// shows plain text, so title and body go as they are (cut to its limits).
class Win32NotificationPlatform : public LocalNotificationPlatform
{
public:
    QCoro::Task<> initialize(LocalNotificationSettings settings) override;
    QCoro::Task<> show(int id, QString title, QString body, QString payload,
                       NotificationDetails details) override;

private:
    win32_notify::BalloonNotifier m_notifier;
    LocalNotificationSettings m_settings;
    QHash<int, QString> m_payloads;
};

} // namespace zel
