#pragma once

#include "core/analytics/call/call_telemetry_session.h"
#include "core/callkit/room/room_types.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace zel {

class Room;

// Whether the microphone is published together with the room connect.
enum class InitialMicrophonePath { none, fastConnect };

// Fast Connect may publish the microphone when the call asks for it and the
// permission word is neither "permanentlyDenied" nor "restricted".
bool fastConnectMicrophoneAllowed(const QString &permission, bool microphoneRequested);

// Connects the room with the microphone exactly on the Fast Connect path,
// the camera as asked and no screen share.
QCoro::Task<> joinWithMicrophone(Room &room, QString url, QString token, bool cameraOn,
                                 InitialMicrophonePath path);

// Follows the microphone that Fast Connect publishes with the join as one
// microphone operation of the call's telemetry.
class FastConnectMicrophoneTracker
{
public:
    // Opens the operation (origin initial, target on) and reports attempt 1
    // at "fast_connect", when Fast Connect was chosen and there is telemetry.
    void start(bool fastConnect, std::shared_ptr<CallTelemetrySession> telemetry);
    // Answers whether the publication is confirmed; true without an operation.
    QCoro::Task<bool> confirm(bool microphoneEnabled);
    // Reports a failed join, unless the operation is already finished.
    QCoro::Task<> fail(std::exception_ptr error);

    bool started() const { return m_operation != nullptr; }

private:
    std::shared_ptr<CallTelemetrySession> m_telemetry;
    MicrophoneTelemetryOperationPtr m_operation;
};

} // namespace zel
