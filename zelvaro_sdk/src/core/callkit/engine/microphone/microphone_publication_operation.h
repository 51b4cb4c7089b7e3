#pragma once

#include "core/callkit/engine/microphone/microphone_intent.h"

#include <exception>
#include <functional>

namespace zel {

// Switches the microphone to an intent's target through the port, checks
// what the room answered and reports the outcome to the intent's telemetry.
class MicrophonePublicationOperation
{
public:
    using Applied = std::function<void(bool target)>;
    using Failed = std::function<void(bool target, const std::exception_ptr &error)>;

    MicrophonePublicationOperation(MicrophonePublicationPort &port, Applied applied, Failed failed,
                                   std::function<void()> notify);

    // A failure is reported and logged, then passed on to the caller.
    QCoro::Task<> apply(MicrophoneIntent intent);

private:
    MicrophonePublicationPort &m_port;
    Applied m_applied;
    Failed m_failed;
    std::function<void()> m_notify;
};

} // namespace zel
