#pragma once

#include "core/analytics/call/call_telemetry_session.h"
#include "core/callkit/room/track_publication.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace zel {

// One requested microphone state, with the call telemetry that follows it and
// the telemetry's operation for it (both none for the engine's own
// reconciliation).
struct MicrophoneIntent
{
    bool target = false;
    std::shared_ptr<CallTelemetrySession> telemetry;
    MicrophoneTelemetryOperationPtr operation;
    // Tells two intents with the same target apart; given by the coordinator.
    quint64 serial = 0;
};

// Where the microphone is switched: the local participant of the engine's
// current room.
class MicrophonePublicationPort
{
public:
    virtual ~MicrophonePublicationPort() = default;
    // The room is connected and has a local participant.
    virtual bool ready() const = 0;
    // Why the port is not ready: "local_participant_missing", else "room_"
    // and the room's connection state.
    virtual QString notReadyReason() const = 0;
    // Switches the microphone, waits, and answers whether the resulting
    // microphone track is live.
    virtual QCoro::Task<bool> setEnabled(bool enabled) = 0;
};

// A microphone track is live when it exists and is not muted. The room layer
// keeps the muted flag on the publication, so the publication is asked.
inline bool microphoneTrackLive(const TrackPublicationPtr &publication)
{
    return publication && publication->track() && !publication->isMuted();
}

} // namespace zel
