#include "screens/meeting/screen_wake_lock.h"
#include "screens/meeting/screen_wake_lock_win32.h"

#include "utils/logger.h"

#ifndef Q_OS_WIN
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace zel {

namespace {
Logger &log()
{
    return Logger::named(QStringLiteral("ScreenWakeLock"));
}

#ifndef Q_OS_WIN
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

QDBusMessage screenSaverCall(const QString &method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kService, method);
}
#endif
} // namespace

ScreenWakeLock::ScreenWakeLock(QObject *parent)
    : QObject(parent)
{}

ScreenWakeLock::~ScreenWakeLock()
{
    release();
}

#ifdef Q_OS_WIN
void ScreenWakeLock::acquire()
{
    if (m_wanted)
        return;
    m_wanted = true;
    zelSetDisplayRequired(true);
    Q_EMIT settled();
}

void ScreenWakeLock::release()
{
    if (!m_wanted)
        return;
    m_wanted = false;
    zelSetDisplayRequired(false);
}

void ScreenWakeLock::unInhibit(quint32) {}
#else
void ScreenWakeLock::acquire()
{
    if (m_wanted)
        return;
    m_wanted = true;
    if (m_asking || m_cookie)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        log().info(QStringLiteral("No session bus: the screen may sleep during the call"));
        return;
    }
    QDBusMessage call = screenSaverCall(QStringLiteral("Inhibit"));
    call << QStringLiteral("zelvaro") << QStringLiteral("A call is running");
    m_asking = true;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        m_asking = false;
        QDBusPendingReply<quint32> reply = *w;
        if (reply.isError()) {
            log().info(QStringLiteral("No screen saver service: the screen may sleep "
                                      "during the call"));
        } else if (m_wanted) {
            m_cookie = reply.value();
        } else {
            // Released while the request was on its way.
            unInhibit(reply.value());
        }
        Q_EMIT settled();
    });
}

void ScreenWakeLock::release()
{
    m_wanted = false;
    if (!m_cookie)
        return;
    const quint32 cookie = *m_cookie;
    m_cookie.reset();
    unInhibit(cookie);
}

void ScreenWakeLock::unInhibit(quint32 cookie)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = screenSaverCall(QStringLiteral("UnInhibit"));
    call << cookie;
    bus.call(call, QDBus::NoBlock);
}
#endif

} // namespace zel
