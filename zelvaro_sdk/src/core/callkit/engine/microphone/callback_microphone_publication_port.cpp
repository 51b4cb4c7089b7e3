/*
 * Switches the local participant's microphone and reports whether its track is live afterwards.
 * The room is fetched anew through the callback on each call, so a replaced room is picked up
 * without rebuilding the port.
 */
#include "core/callkit/engine/microphone/callback_microphone_publication_port.h"

#include "core/callkit/room/room.h"

#include <QPointer>

#include <stdexcept>

namespace zel {

CallbackMicrophonePublicationPort::CallbackMicrophonePublicationPort(std::function<Room *()> room)
    : m_room(std::move(room))
{}

bool CallbackMicrophonePublicationPort::ready() const
{
    const Room *room = m_room();
    return room && room->connectionState() == RoomConnectionState::Connected &&
           room->localParticipant();
}

// A missing room and a missing participant share one reason; otherwise the reason is the
// connection state's name after "room_".
QString CallbackMicrophonePublicationPort::notReadyReason() const
{
    const Room *room = m_room();
    if (!room || !room->localParticipant())
        return QStringLiteral("local_participant_missing");
    return QStringLiteral("room_") + room->connectionStateName();
}

QCoro::Task<bool> CallbackMicrophonePublicationPort::setEnabled(bool enabled)
{
    Room *room = m_room();
    // A guarded pointer is needed because the participant is used again after the wait.
    QPointer<LocalParticipant> local = room ? room->localParticipant() : nullptr;
    if (!local)
        throw std::runtime_error("LiveKit local participant is missing");
    auto switching = local->setMicrophoneEnabled(enabled);
    co_await std::move(switching);
    // The participant may have gone with its room while the switch ran.
    if (!local)
        co_return false;
    co_return microphoneTrackLive(local->publicationBySource(TrackSource::Microphone));
}

} // namespace zel
