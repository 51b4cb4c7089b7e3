#pragma once

#include "core/callkit/support/microphone_request_origin.h"

#include <functional>

namespace zel {

// Refuses microphone requests once the call has ended (until the next call
// resets the engine) and hands each refusal to the engine's report.
class EndedCallMicrophoneGate
{
public:
    using Rejected = std::function<void(bool target, MicrophoneRequestOrigin origin)>;

    EndedCallMicrophoneGate(std::function<bool()> ended, Rejected rejected)
        : m_ended(std::move(ended))
        , m_rejected(std::move(rejected))
    {}

    // Whether the request may go on.
    bool admit(bool target, MicrophoneRequestOrigin origin) const
    {
        if (!m_ended())
            return true;
        m_rejected(target, origin);
        return false;
    }

private:
    std::function<bool()> m_ended;
    Rejected m_rejected;
};

} // namespace zel
