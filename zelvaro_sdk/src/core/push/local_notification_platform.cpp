/*
 * Chooses the notification system at compile time; elsewhere than on Windows and Linux the result
 * is null, which callers must check before using it.
 */
#include "core/push/notification_platform.h"

#ifdef Q_OS_WIN
#include "core/push/win32_notification_platform.h"
#elif defined(Q_OS_LINUX)
#include "core/push/dbus_notification_platform.h"
#endif

namespace zel {

std::unique_ptr<LocalNotificationPlatform> createLocalNotificationPlatform()
{
#ifdef Q_OS_WIN
    return std::make_unique<Win32NotificationPlatform>();
#elif defined(Q_OS_LINUX)
    return std::make_unique<DbusNotificationPlatform>();
#else
    return nullptr;
#endif
}

} // namespace zel
