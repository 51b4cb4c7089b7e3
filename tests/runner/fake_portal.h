#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>

// A session bus of the test's own: a dbus-daemon started for the test and
// stopped with this object. Its configuration names no service folder, so a
// name nobody owns on it is never started from the machine's services. Every
// step waits for what it needs, on a deadline generous enough for a machine
// running the whole suite with more jobs than cores: the daemon's address
// (printed once it listens) and each connection (accepted and greeted).
class PrivateBus
{
public:
    static constexpr int kReadyMs = 30000;

    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !m_dir.isValid()) {
            m_error = QStringLiteral("no dbus-daemon");
            return;
        }
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                       "1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig>\n"
                       "  <type>session</type>\n"
                       "  <listen>unix:tmpdir=/tmp</listen>\n"
                       "  <auth>EXTERNAL</auth>\n"
                       "  <policy context=\"default\">\n"
                       "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                       "    <allow eavesdrop=\"true\"/>\n"
                       "    <allow own=\"*\"/>\n"
                       "  </policy>\n"
                       "</busconfig>\n") < 0) {
            m_error = QStringLiteral("cannot write the bus configuration");
            return;
        }
        file.close();
        m_daemon.start(daemon,
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        QDeadlineTimer deadline(kReadyMs);
        if (!m_daemon.waitForStarted(int(deadline.remainingTime()))) {
            m_error = QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
            return;
        }
        while (!m_daemon.canReadLine() && m_daemon.state() == QProcess::Running &&
               !deadline.hasExpired())
            m_daemon.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        if (!m_daemon.canReadLine()) {
            m_error = QStringLiteral("dbus-daemon printed no address: ") +
                      QString::fromUtf8(m_daemon.readAllStandardError());
            return;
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
    // Why the bus or the last connection to it is not there.
    QString error() const { return m_error; }

    // A new connection of this process to the bus, under a name of its own;
    // tried again until the deadline while the bus does not accept it.
    QDBusConnection connect(const QString &name)
    {
        m_connections.append(name);
        QDeadlineTimer deadline(kReadyMs);
        for (;;) {
            QDBusConnection connection = QDBusConnection::connectToBus(m_address, name);
            if (connection.isConnected())
                return connection;
            m_error = connection.lastError().message();
            if (deadline.hasExpired())
                return connection;
            QDBusConnection::disconnectFromBus(name);
            QThread::msleep(100);
        }
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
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

    // Exports the portal and takes its name; true once the name is this
    // connection's, so that every reader from then on reaches the portal.
    // A request that gets no answer in time is made again until the deadline;
    // error() says why it failed.
    bool publish()
    {
        if (!m_connection.isConnected()) {
            m_error = QStringLiteral("not connected: ") + m_connection.lastError().message();
            return false;
        }
        if (!m_connection.registerObject(QLatin1String(kPath), this,
                                         QDBusConnection::ExportAllSlots)) {
            m_error = QStringLiteral("the portal's path is taken");
            return false;
        }
        QDeadlineTimer deadline(PrivateBus::kReadyMs);
        for (;;) {
            const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
                m_connection.interface()->registerService(
                    QLatin1String(kService), QDBusConnectionInterface::DontQueueService,
                    QDBusConnectionInterface::DontAllowReplacement);
            if (reply.isValid()) {
                if (reply.value() == QDBusConnectionInterface::ServiceRegistered)
                    return true;
                m_error = QStringLiteral("the portal's name is owned by another connection");
                return false;
            }
            m_error = reply.error().message();
            const auto type = reply.error().type();
            if ((type != QDBusError::NoReply && type != QDBusError::Timeout &&
                 type != QDBusError::TimedOut) ||
                deadline.hasExpired())
                return false;
        }
    }
    QString error() const { return m_error; }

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
    QString m_error;
};
