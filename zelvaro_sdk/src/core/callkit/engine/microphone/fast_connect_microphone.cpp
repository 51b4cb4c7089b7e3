/*
 * Decides whether the microphone may be published with the room connect, performs that connect,
 * and follows the publication as one telemetry operation. start opens the operation; confirm then
 * settles it from the microphone's state after the join, or fail settles it with the join's error.
 * Without an operation both leave telemetry alone, so they can be called whichever path was
 * chosen.
 */
#include "core/callkit/engine/microphone/fast_connect_microphone.h"

#include "core/callkit/room/room.h"

#include <stdexcept>

namespace zel {

bool fastConnectMicrophoneAllowed(const QString &permission, bool microphoneRequested)
{
    return microphoneRequested && permission != QLatin1String("permanentlyDenied") &&
           permission != QLatin1String("restricted");
}

QCoro::Task<> joinWithMicrophone(Room &room, QString url, QString token, bool cameraOn,
                                 InitialMicrophonePath path)
{
    const RoomConnectOptions choices{path == InitialMicrophonePath::fastConnect, cameraOn, false};
    auto joining = room.connect(std::move(url), std::move(token), choices);
    co_await std::move(joining);
}

void FastConnectMicrophoneTracker::start(bool fastConnect,
                                         std::shared_ptr<CallTelemetrySession> telemetry)
{
    m_telemetry = std::move(telemetry);
    // An operation left from an earlier join is dropped before the early return, so without Fast
    // Connect started() is false and nothing old gets reported.
    m_operation.reset();
    if (!fastConnect || !m_telemetry)
        return;
    m_operation = m_telemetry->microphoneRequested(MicrophoneRequestOrigin::initial, true);
    m_telemetry->microphoneAttempt(m_operation, 1, QStringLiteral("fast_connect"));
}

QCoro::Task<bool> FastConnectMicrophoneTracker::confirm(bool microphoneEnabled)
{
    if (!m_operation || !m_telemetry)
        co_return true;
    if (microphoneEnabled) {
        auto reporting = m_telemetry->microphoneSucceeded(m_operation);
        co_await std::move(reporting);
        co_return true;
    }
    // No exception exists at this point, so one is made and shared by the attempt's failure and
    // the operation's.
    const auto error = std::make_exception_ptr(
        std::runtime_error("LiveKit did not publish the Fast Connect microphone"));
    m_telemetry->microphoneAttemptFailed(m_operation, error, QStringLiteral("fast_connect"));
    auto reporting = m_telemetry->microphoneFailed(m_operation, error);
    co_await std::move(reporting);
    co_return false;
}

QCoro::Task<> FastConnectMicrophoneTracker::fail(std::exception_ptr error)
{
    // confirm leaves m_operation set, so finished() is what keeps a later error from being
    // reported over a recorded outcome.
    if (!m_operation || !m_telemetry || m_operation->finished())
        co_return;
    m_telemetry->microphoneAttemptFailed(m_operation, error, QStringLiteral("fast_connect"));
    auto reporting = m_telemetry->microphoneFailed(m_operation, error);
    co_await std::move(reporting);
}

} // namespace zel
