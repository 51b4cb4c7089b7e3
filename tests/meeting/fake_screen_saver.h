/*
 * Puts an object on a D-Bus connection under the screen saver's path and service name, where
 * Inhibit and UnInhibit calls end up in plain counters and a list of held cookies. Callers can
 * reach it between publish() and unpublish(), which the destructor also runs.
 */
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>

// The session's screen saver service as a test sees it: hands out cookies for
// Inhibit and records which are still held.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    explicit FakeScreenSaver(QDBusConnection connection)
        : m_connection(std::move(connection))
    {}
    ~FakeScreenSaver() override { unpublish(); }

    bool publish()
    {
        // The object comes first, so whoever sees the name appear finds something to call.
        return m_connection.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), this,
                                           QDBusConnection::ExportAllSlots) &&
               m_connection.registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
    }
    void unpublish()
    {
        m_connection.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
        m_connection.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
    }

    QList<uint> held;
    int inhibits = 0;
    int releases = 0;
    QString lastApplication;

public Q_SLOTS:
    uint Inhibit(const QString &application, const QString &reason)
    {
        Q_UNUSED(reason);
        lastApplication = application;
        ++inhibits;
        held << m_next;
        return m_next++;
    }
    void UnInhibit(uint cookie)
    {
        ++releases;
        // An unknown cookie removes nothing but has still been counted as a release.
        held.removeAll(cookie);
    }

private:
    QDBusConnection m_connection;
    uint m_next = 41;
};
