#pragma once

#include "core/callkit/room/room.h"

#include <functional>

namespace zel {

// Live translation through the room's main agent. The agent requests come
// with the translation agents; until then no language is ever set, so there
// is nothing to forget and no subscription to align.
class TranslateController
{
public:
    explicit TranslateController(std::function<Room *()> room)
        : m_room(std::move(room))
    {}

    // Forgets the language without contacting the agent.
    void reset() {}
    // Brings the room's audio subscriptions in line with the language.
    void alignSubscriptions() {}

private:
    std::function<Room *()> m_room;
};

} // namespace zel
