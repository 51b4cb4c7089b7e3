#pragma once

#include "core/callkit/room/room.h"

#include <functional>

namespace zel {

// The voice assistant of the room's main agent. It is switched on with the
// translation agents; until then it is never on, so a reset has nothing to do.
class VoiceAiController
{
public:
    explicit VoiceAiController(std::function<Room *()> room)
        : m_room(std::move(room))
    {}

    bool isOn() const { return false; }
    void reset() {}

private:
    std::function<Room *()> m_room;
};

} // namespace zel
