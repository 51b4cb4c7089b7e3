#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

namespace zel {

// What a click on a shown notification hands back: the payload it was shown with.
struct NotificationResponse
{
    QString payload;
};

// The platform registration of the client's local notifications.
struct LocalNotificationSettings
{
    QString appName;
    // Windows: the application user-model identifier and the notification
    // activator's class identifier; other platforms ignore them.
    QString appUserModelId;
    QString activatorGuid;
    std::function<void(const NotificationResponse &)> onTap;
};

// How one notification is shown. The desktop shows no actions, inputs or
// images besides the program's own icon.
struct NotificationDetails
{
    bool withIcon = true;
};

// The notification system refused or failed a call.
class NotificationPlatformError : public std::runtime_error
{
public:
    NotificationPlatformError(const QString &code, const QString &message)
        : std::runtime_error(QString(code + QLatin1String(": ") + message).toStdString())
        , m_code(code)
    {}
    const QString &code() const { return m_code; }

private:
    QString m_code;
};

// No notification system is available on this machine.
class MissingPlatformImplementation : public std::runtime_error
{
public:
    explicit MissingPlatformImplementation(const QString &what)
        : std::runtime_error(what.toStdString())
    {}
};

// The operating system's local notifications. Every call returns at once and
// completes from the event loop; failures are thrown as the two errors above.
class LocalNotificationPlatform
{
public:
    virtual ~LocalNotificationPlatform() = default;
    virtual QCoro::Task<> initialize(LocalNotificationSettings settings) = 0;
    // A notification with an identity already shown replaces that one.
    virtual QCoro::Task<> show(int id, QString title, QString body, QString payload,
                               NotificationDetails details) = 0;
};

// This machine's notification system: the desktop notification service on
// the session bus on Linux, the shell's notification area on Windows.
std::unique_ptr<LocalNotificationPlatform> createLocalNotificationPlatform();

} // namespace zel
