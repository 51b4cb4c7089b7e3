#pragma once

#include "title_bar_theme.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QFuture>
#include <QObject>

#include <functional>

// The desktop's colour-scheme preference, read from the settings portal on the
// session bus. Nothing here waits on the bus: the connection is made on a
// worker thread, the value is read asynchronously, and a later change arrives
// as the portal's SettingChanged signal.
class DesktopColorScheme : public QObject
{
    Q_OBJECT
public:
    using ConnectionFactory = std::function<QDBusConnection()>;

    // Reads from the session bus.
    explicit DesktopColorScheme(QObject *parent = nullptr);
    DesktopColorScheme(ConnectionFactory connect, QObject *parent = nullptr);
    ~DesktopColorScheme() override;

    // Connects, subscribes to changes and reads the current value, once.
    void start();

    platform::TitleBarTheme theme() const { return m_theme; }

    // The title-bar theme a portal value stands for: the value may arrive
    // wrapped in variants; only a 32-bit unsigned number counts.
    static platform::TitleBarTheme themeFromValue(const QVariant &value);

Q_SIGNALS:
    // After every reading: the first reply (Unchanged when the portal cannot
    // be reached or answers an error) and every change the portal reports.
    void themeRead(platform::TitleBarTheme theme);

private Q_SLOTS:
    void onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    void read(const QDBusConnection &connection);
    void report(platform::TitleBarTheme theme);

    ConnectionFactory m_connect;
    QFuture<QDBusConnection> m_connecting;
    platform::TitleBarTheme m_theme = platform::TitleBarTheme::Unchanged;
    bool m_started = false;
};

Q_DECLARE_METATYPE(platform::TitleBarTheme)
