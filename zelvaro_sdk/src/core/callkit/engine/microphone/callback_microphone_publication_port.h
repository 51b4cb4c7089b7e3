#pragma once

#include "core/callkit/engine/microphone/microphone_intent.h"

#include <functional>

namespace zel {

class Room;

// The publication port over whatever room the engine holds at the moment of
// each question.
class CallbackMicrophonePublicationPort : public MicrophonePublicationPort
{
public:
    explicit CallbackMicrophonePublicationPort(std::function<Room *()> room);

    bool ready() const override;
    QString notReadyReason() const override;
    // Fails with "LiveKit local participant is missing" without one.
    QCoro::Task<bool> setEnabled(bool enabled) override;

private:
    std::function<Room *()> m_room;
};

} // namespace zel
