/*
 * Plays the notification server on a real bus connection, so that a client under test exchanges
 * genuine D-Bus messages with it. After publish() has exported the slots and claimed the service
 * name, incoming Notify calls update the list of open identifiers, extend the call log and emit
 * notified(). click() and close() work the other way and send signals over the same connection.
 * The log is never cleared, so a test has to compare it with a count taken earlier.
 */
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// The desktop notification service as a test sees it: records every Notify,
// hands out identifiers the way a real server does (a replaced notification
// keeps its identifier), can refuse calls, and "clicks" a notification by
// sending ActionInvoked and then NotificationClosed.
class FakeNotificationService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    static constexpr const char *kService = "org.freedesktop.Notifications";
    static constexpr const char *kPath = "/org/freedesktop/Notifications";
    static constexpr const char *kInterface = "org.freedesktop.Notifications";

    // Notify fills this by position, so the order of the fields has to match the braces there.
    struct Shown
    {
        uint id = 0;
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };

    explicit FakeNotificationService(QDBusConnection connection)
        : m_connection(std::move(connection))
    {}

    bool publish()
    {
        // The object is exported before the name is claimed, so a client that finds the name owned
        // can already call Notify. Only slots are exported, which keeps notified() off the bus.
        return m_connection.registerObject(QLatin1String(kPath), this,
                                           QDBusConnection::ExportAllSlots) &&
               m_connection.registerService(QLatin1String(kService));
    }

    const QList<Shown> &calls() const { return m_calls; }
    // Identifiers the service shows at the moment.
    QList<uint> open() const { return m_open; }
    void setFailing(bool failing) { m_failing = failing; }

    void click(uint id, const QString &action = QStringLiteral("default"))
    {
        sendSignal(QStringLiteral("ActionInvoked"), {QVariant::fromValue(id), action});
        close(id, 2);
    }
    void close(uint id, uint reason)
    {
        // An identifier that is not open is tolerated here, and the signal still goes out for it.
        m_open.removeAll(id);
        sendSignal(QStringLiteral("NotificationClosed"),
                   {QVariant::fromValue(id), QVariant::fromValue(reason)});
    }

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int timeout)
    {
        Q_UNUSED(appIcon)
        Q_UNUSED(timeout)
        if (m_failing) {
            // The error reply replaces the automatic one, so the 0 returned below never reaches
            // the caller. A refused call is neither logged nor opened.
            sendErrorReply(QStringLiteral("org.freedesktop.Notifications.Error.Refused"),
                           QStringLiteral("refused"));
            return 0;
        }
        // With 3 open and 5 handed out last, replacesId 3 keeps 3, while a closed 4 gets 6.
        // Counting starts at 1, which leaves 0 free to mean "replaces nothing".
        const uint id = replacesId != 0 && m_open.contains(replacesId) ? replacesId : ++m_lastId;
        if (!m_open.contains(id))
            m_open.append(id);
        // Logs replacesId as received, even when a new identifier was given, so tests see what the
        // client asked for.
        m_calls.append({id, appName, replacesId, summary, body, actions, hints});
        Q_EMIT notified();
        return id;
    }
    QStringList GetCapabilities()
    {
        return {QStringLiteral("body"), QStringLiteral("body-markup"), QStringLiteral("actions")};
    }

Q_SIGNALS:
    void notified();

private:
    void sendSignal(const QString &name, const QVariantList &arguments)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(QLatin1String(kPath), QLatin1String(kInterface), name);
        signal.setArguments(arguments);
        m_connection.send(signal);
    }

    QDBusConnection m_connection;
    QList<Shown> m_calls;
    QList<uint> m_open;
    uint m_lastId = 0;
    bool m_failing = false;
};
