// The room's media recovery: a peer connection whose ICE or DTLS fails puts
// the room into reconnecting while a fresh media session is negotiated; a
// session that does not connect again within the room's window ends the room.
#include "core/callkit/room/dev_room.h"

#include "core/callkit/room/dev_room_support.h"
#include "core/callkit/room/participant.h"
#include "core/callkit/room/timed_await.h"
#include "utils/detached.h"

#include <QDebug>
#include <QWebSocket>

namespace zel {

using devroom::eventOf;
using devroom::Json;

namespace {

const QString kPublisher = QStringLiteral("publisher");
const QString kSubscriber = QStringLiteral("subscriber");

} // namespace

void DevRoom::onMediaTransport(const QString &transport, const QString &state)
{
    if (m_leaving || connectionState() == RoomConnectionState::Disconnected)
        return;
    if (transport != kPublisher && transport != kSubscriber)
        return;
    m_transportStates.insert(transport, state);
    if (state == QLatin1String("failed")) {
        if (!m_recovering) {
            qWarning() << "room media: the" << transport << "transport failed; reconnecting";
            detached(recoverMedia(), QStringLiteral("room media recovery"));
        } else if (!m_mediaUp.isDone()) {
            // This try failed too: the recovery starts another.
            m_mediaUp.setValue(false);
        }
        return;
    }
    if (m_recovering && !m_mediaUp.isDone() && mediaRestored())
        m_mediaUp.setValue(true);
}

bool DevRoom::mediaRestored() const
{
    for (const QString &transport : m_wantedTransports)
        if (m_transportStates.value(transport) != QLatin1String("connected"))
            return false;
    return true;
}

QCoro::Task<> DevRoom::recoverMedia()
{
    if (m_recovering || !m_mediaFactory)
        co_return;
    m_recovering = true;
    QPointer<DevRoom> self(this);
    // The subscriber must come back only when the failed session had one.
    const QString subscriberWas = m_transportStates.value(kSubscriber);
    const bool hadSubscriber = !subscriberWas.isEmpty() && subscriberWas != QLatin1String("new");
    if (connectionState() == RoomConnectionState::Connected) {
        setState(RoomConnectionState::Reconnecting);
        emitEvent(eventOf(RoomEvent::Type::Reconnecting));
    }
    const qint64 deadline = m_clock.monotonicMs() + m_resumeWindowMs;
    qint64 delay = 250;
    bool restored = false;
    const qint64 join = m_joinGeneration;
    const auto stillOn = [&] {
        return self && !m_leaving && join == m_joinGeneration &&
               connectionState() != RoomConnectionState::Disconnected;
    };
    while (stillOn() && m_clock.monotonicMs() < deadline) {
        closeRoomMedia();
        if (!m_mediaUp.isDone())
            m_mediaUp.setValue(false);
        m_mediaUp = SharedResult<bool>();
        bool reset = false;
        try {
            // The server drops its peers of this participant; the fresh
            // session's offer negotiates new ones.
            co_await awaitAtMost(m_clock, request(QStringLiteral("rtcRestart"), Json::object()),
                                 qMin(m_signalTimeoutMs, deadline - m_clock.monotonicMs()));
            reset = true;
        } catch (const RoomError &) {
            // The socket is away (its own resume runs) or the server refused.
        } catch (const AwaitTimeout &) {
        }
        if (!stillOn())
            break;
        if (reset) {
            co_await openRoomMedia();
            if (!stillOn())
                break;
        }
        if (reset && m_rtc) {
            m_wantedTransports.clear();
            for (TrackSource source :
                 {TrackSource::Microphone, TrackSource::Camera, TrackSource::ScreenShare})
                if (m_rtc->isPublished(source))
                    m_wantedTransports.insert(kPublisher);
            bool receiving = false;
            for (RemoteParticipant *p : remoteParticipants())
                for (const TrackPublicationPtr &pub : p->trackPublications())
                    receiving = receiving || pub->isSubscribed();
            if (hadSubscriber && receiving)
                m_wantedTransports.insert(kSubscriber);
            if (mediaRestored())
                m_mediaUp.setValue(true);
            // Bounded by the window: the clock settles the wait as failed.
            SharedResult<bool> up = m_mediaUp;
            m_clock.startTimer(qMax<qint64>(0, deadline - m_clock.monotonicMs()), [up]() mutable {
                if (!up.isDone())
                    up.setValue(false);
            });
            restored = co_await up;
            if (!stillOn() || restored)
                break;
        }
        co_await sleep(delay);
        delay = qMin<qint64>(delay * 2, 2000);
    }
    if (!self || join != m_joinGeneration)
        co_return;
    m_recovering = false;
    m_wantedTransports.clear();
    if (m_leaving || connectionState() == RoomConnectionState::Disconnected)
        co_return;
    if (!restored) {
        qWarning() << "room media: the media could not be restored; the room ends";
        // The others see her leave at once rather than after the server's window.
        m_leaving = true;
        closeRoomMedia();
        try {
            co_await awaitAtMost(m_clock, request(QStringLiteral("leave"), Json::object()),
                                 qMin<qint64>(m_signalTimeoutMs, 2000));
        } catch (const RoomError &) {
        } catch (const AwaitTimeout &) {
        }
        if (!self || join != m_joinGeneration)
            co_return;
        endWith(QString::fromLatin1(kRoomMediaFailedReason));
        co_return;
    }
    // With the signalling away its resume ends the reconnect.
    if (connectionState() == RoomConnectionState::Reconnecting && m_socket &&
        m_socket->state() == QAbstractSocket::ConnectedState) {
        setState(RoomConnectionState::Connected);
        emitEvent(eventOf(RoomEvent::Type::Reconnected));
    }
}

} // namespace zel
