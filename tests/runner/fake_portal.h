#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QVariant>

// A session bus of the test's own: a dbus-daemon started for the test and
// stopped with this object.
class PrivateBus
{
public:
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        m_daemon.start(daemon,
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted())
            return;
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5000)) {
        }
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    }
    ~PrivateBus()
    {
        for (const QString &name : m_connections)
            QDBusConnection::disconnectFromBus(name);
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(5000);
        }
    }

    QString address() const { return m_address; }
    bool isRunning() const { return !m_address.isEmpty(); }

    // A new connection of this process to the bus, under a name of its own.
    QDBusConnection connect(const QString &name)
    {
        m_connections.append(name);
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

// The desktop's settings portal: answers Read for one namespace and key with
// the value it is given, the way the real portal does (a variant inside the
// variant), or with an error; sends SettingChanged on request.
class FakePortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    static constexpr const char *kService = "org.freedesktop.portal.Desktop";
    static constexpr const char *kPath = "/org/freedesktop/portal/desktop";

    explicit FakePortal(QDBusConnection connection)
        : m_connection(std::move(connection))
    {}

    bool publish()
    {
        return m_connection.registerObject(QLatin1String(kPath), this,
                                           QDBusConnection::ExportAllSlots) &&
               m_connection.registerService(QLatin1String(kService));
    }

    void setColorScheme(const QVariant &value) { m_value = value; }
    void setFailing(bool failing) { m_failing = failing; }
    int reads() const { return m_reads; }

    void sendChange(const QString &nameSpace, const QString &key, const QVariant &value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            QLatin1String(kPath), QStringLiteral("org.freedesktop.portal.Settings"),
            QStringLiteral("SettingChanged"));
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        m_connection.send(signal);
    }

public Q_SLOTS:
    QDBusVariant Read(const QString &nameSpace, const QString &key)
    {
        ++m_reads;
        if (m_failing || nameSpace != QLatin1String("org.freedesktop.appearance") ||
            key != QLatin1String("color-scheme")) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(m_value)));
    }

private:
    QDBusConnection m_connection;
    QVariant m_value = QVariant::fromValue(uint(0));
    bool m_failing = false;
    int m_reads = 0;
};
