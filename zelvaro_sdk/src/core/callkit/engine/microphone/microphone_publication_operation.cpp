/*
 * Performs one microphone switch through the port and sorts the answer into confirmed, failed, or
 * cancelled because the room went away. A failure is held until telemetry and the failure callback
 * have had it; then the listeners are notified and the caller gets it rethrown.
 */
#include "core/callkit/engine/microphone/microphone_publication_operation.h"

#include <stdexcept>

namespace zel {

MicrophonePublicationOperation::MicrophonePublicationOperation(MicrophonePublicationPort &port,
                                                               Applied applied, Failed failed,
                                                               std::function<void()> notify)
    : m_port(port)
    , m_applied(std::move(applied))
    , m_failed(std::move(failed))
    , m_notify(std::move(notify))
{}

QCoro::Task<> MicrophonePublicationOperation::apply(MicrophoneIntent intent)
{
    // These refer into the coroutine's own copy of the intent, so they stay valid across the
    // waits.
    const auto &telemetry = intent.telemetry;
    const auto &operation = intent.operation;
    std::exception_ptr failure;
    try {
        if (telemetry && operation)
            telemetry->microphoneAttempt(operation, operation->attempts() + 1,
                                         QStringLiteral("publish"));
        auto switching = m_port.setEnabled(intent.target);
        const bool live = co_await std::move(switching);
        // Comparing with the target makes switching off succeed when the track is not live: false
        // matches false, while a track still live after a switch to off does not match.
        if (live == intent.target) {
            m_applied(intent.target);
            if (telemetry) {
                auto reporting = telemetry->microphoneSucceeded(operation);
                co_await std::move(reporting);
            }
        } else if (m_port.ready()) {
            throw std::runtime_error("LiveKit did not confirm microphone state");
        } else if (telemetry) {
            // The room went away while the switch ran.
            auto reporting = telemetry->microphoneCancelled(operation, QStringLiteral("lifecycle"));
            co_await std::move(reporting);
        }
    } catch (...) {
        // C++ does not allow co_await inside a handler, so the error is stored here and reported
        // below.
        failure = std::current_exception();
    }
    if (failure) {
        if (telemetry && operation) {
            telemetry->microphoneAttemptFailed(operation, failure, QStringLiteral("publish"));
            auto reporting = telemetry->microphoneFailed(operation, failure);
            co_await std::move(reporting);
        }
        m_failed(intent.target, failure);
    }
    m_notify();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace zel
