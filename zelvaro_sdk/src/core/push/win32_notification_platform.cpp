#include "core/push/win32_notification_platform.h"

namespace zel {

QCoro::Task<> Win32NotificationPlatform::initialize(LocalNotificationSettings settings)
{
    m_settings = std::move(settings);
    std::string error;
    const bool ok = m_notifier.initialize(
        m_settings.appName.toStdWString(),
        [this](int id) {
            // Only the last balloon can be clicked; its payload is the one kept.
            const QString payload = m_payloads.value(id);
            if (m_settings.onTap && !payload.isNull())
                m_settings.onTap(NotificationResponse{payload});
        },
        &error);
    if (!ok)
        throw NotificationPlatformError(QStringLiteral("win32"), QString::fromStdString(error));
    co_return;
}

QCoro::Task<> Win32NotificationPlatform::show(int id, QString title, QString body, QString payload,
                                              NotificationDetails details)
{
    Q_UNUSED(details)
    std::string error;
    if (!m_notifier.show(id, title.toStdWString(), body.toStdWString(), &error))
        throw NotificationPlatformError(QStringLiteral("win32"), QString::fromStdString(error));
    // A balloon replaces the one before: only its payload can still be tapped.
    m_payloads.clear();
    m_payloads.insert(id, std::move(payload));
    co_return;
}

} // namespace zel
