/*
 * Keeps the screen awake between acquire() and release(), with one implementation for Windows and
 * one that talks to the session bus. The bus version is asynchronous: acquire() sends a request,
 * settle() takes the answer, and the cookie in it is needed to undo the request. What the caller
 * wants, whether a request is on its way and which cookie is held are tracked separately, so a
 * release can overtake the answer.
 */
#include "screens/meeting/screen_wake_lock.h"
#include "screens/meeting/screen_wake_lock_win32.h"

#include "utils/logger.h"

#ifndef Q_OS_WIN
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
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

void sendUnInhibit(quint32 cookie)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = screenSaverCall(QStringLiteral("UnInhibit"));
    call << cookie;
    // Does not wait for a reply, so a release from the destructor cannot stall on the bus.
    bus.call(call, QDBus::NoBlock);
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
    // Calls do not nest: after two acquires a single release lets the screen sleep again.
    if (m_wanted)
        return;
    m_wanted = true;
    zelSetDisplayRequired(true);
    // Emitted before acquire() returns, so a listener has to be connected beforehand.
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
    // Acquire, release and acquire again before the answer sends just one request; the answer to
    // the first then serves the second.
    if (m_asking || m_cookie)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        log().info(QStringLiteral("No session bus: the screen may sleep during the call"));
        // m_wanted stays true, so held() reports true without a cookie, and the bus is tried again
        // only after a release.
        return;
    }
    QDBusMessage call = screenSaverCall(QStringLiteral("Inhibit"));
    call << QStringLiteral("zelvaro") << QStringLiteral("A call is running");
    m_asking = true;
    // The answer outlives the lock: a screen closed before it came must still hand the
    // cookie back, or the screen saver stays inhibited after the call.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    const QPointer<ScreenWakeLock> self(this);
    // The watcher is the context object, not the lock, so the lambda still runs once the lock is
    // gone. It then returns the cookie itself.
    connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
            [self](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                const QDBusPendingReply<quint32> reply = *w;
                if (self)
                    self->settle(!reply.isError(), reply.isError() ? 0 : reply.value());
                else if (!reply.isError())
                    sendUnInhibit(reply.value());
            });
}

void ScreenWakeLock::settle(bool answered, quint32 cookie)
{
    m_asking = false;
    if (!answered) {
        log().info(QStringLiteral("No screen saver service: the screen may sleep "
                                  "during the call"));
    } else if (m_wanted) {
        m_cookie = cookie;
    } else {
        // Released while the request was on its way.
        unInhibit(cookie);
    }
    Q_EMIT settled();
}

void ScreenWakeLock::release()
{
    // With a request still on its way there is no cookie yet. Clearing the flag is enough, because
    // settle() sees it and hands the cookie straight back.
    m_wanted = false;
    if (!m_cookie)
        return;
    const quint32 cookie = *m_cookie;
    m_cookie.reset();
    unInhibit(cookie);
}

void ScreenWakeLock::unInhibit(quint32 cookie)
{
    sendUnInhibit(cookie);
}
#endif

} // namespace zel
