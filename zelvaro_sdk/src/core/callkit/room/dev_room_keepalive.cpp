// The keep-alive of the room's signal connection. A connection can die
// without closing (a suspended laptop, a proxy that stops forwarding): the
// socket still looks connected and every request would wait for an answer
// that never comes. A ping goes out every few seconds; a ping that has had
// its time to reach the server and come back unanswered, with nothing else
// heard meanwhile, makes the connection count as lost: the socket goes and
// the room resumes its session as after any lost connection.
#include "core/callkit/room/dev_room.h"

#include "utils/detached.h"

#include <QDebug>
#include <QWebSocket>

namespace zel {

namespace {

// A ping is sent when none waits, checked every interval; one unanswered for
// the limit loses the connection. A connection that goes silent is noticed
// within an interval plus the limit rounded up to whole intervals (the ping
// leaves a moment after its check): 3 s + 9 s.
constexpr qint64 kPingIntervalMs = 3000;
constexpr qint64 kPingLimitMs = 8000;

} // namespace

void DevRoom::startKeepAlive()
{
    stopKeepAlive();
    QPointer<DevRoom> self(this);
    m_keepAliveTimer = m_clock.startTimer(kPingIntervalMs, [self] {
        if (self)
            self->keepAliveTick();
    });
}

void DevRoom::stopKeepAlive()
{
    if (m_keepAliveTimer)
        m_clock.cancelTimer(m_keepAliveTimer);
    m_keepAliveTimer = 0;
    heardFromServer();
}

void DevRoom::heardFromServer()
{
    ++m_pingSerial;
    m_pingWaiting = false;
    m_pingUnansweredSinceMs = -1;
}

void DevRoom::keepAliveTick()
{
    m_keepAliveTimer = 0;
    const RoomConnectionState state = connectionState();
    // A running resume starts it again once the session is back.
    if (m_leaving || m_resuming || !m_socket ||
        (state != RoomConnectionState::Connected && state != RoomConnectionState::Reconnecting))
        return;
    if (m_pingWaiting && m_pingUnansweredSinceMs >= 0 &&
        m_clock.monotonicMs() - m_pingUnansweredSinceMs >= kPingLimitMs) {
        qWarning() << "room: the server has not answered for"
                   << m_clock.monotonicMs() - m_pingUnansweredSinceMs
                   << "ms; the connection counts as lost";
        connectionLost();
        return;
    }
    if (!m_pingWaiting) {
        m_pingWaiting = true;
        detached(ping(), QStringLiteral("room keep-alive"));
        // The ping's time runs from when the event loop could write it out:
        // time that passes while nothing runs (a clock that jumps) is no
        // silence of the server's.
        const qint64 serial = m_pingSerial;
        QMetaObject::invokeMethod(
            this,
            [this, serial] {
                if (serial == m_pingSerial && m_pingWaiting && m_pingUnansweredSinceMs < 0)
                    m_pingUnansweredSinceMs = m_clock.monotonicMs();
            },
            Qt::QueuedConnection);
    }
    QPointer<DevRoom> self(this);
    m_keepAliveTimer = m_clock.startTimer(kPingIntervalMs, [self] {
        if (self)
            self->keepAliveTick();
    });
}

QCoro::Task<> DevRoom::ping()
{
    try {
        co_await request(QStringLiteral("ping"), Json::object(), kPingLimitMs);
    } catch (const RoomError &) {
        // Unanswered: the next check looks at the silence itself.
    }
}

void DevRoom::connectionLost()
{
    QWebSocket *socket = m_socket;
    if (!socket)
        return;
    // Closed from this side without waiting for the server, which may never
    // answer a close; the session then resumes on a new connection.
    socket->disconnect(this);
    socket->abort();
    onSocketClosed(socket);
}

} // namespace zel
