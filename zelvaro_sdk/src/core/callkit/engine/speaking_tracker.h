#pragma once

#include "core/callkit/room/room.h"

#include <functional>

namespace zel {

// Marks the speakers of translated audio as speaking. The detection comes
// with the translation agents; until then it follows no track.
class SpeakingTracker
{
public:
    explicit SpeakingTracker(std::function<Room *()> room)
        : m_room(std::move(room))
    {}

    void onTrackSubscribed(const RoomEvent &event) { Q_UNUSED(event) }
    void onTrackUnsubscribed(const RoomEvent &event) { Q_UNUSED(event) }
    // Stops everything and clears every speaking flag it set (none yet).
    void reset() {}

private:
    std::function<Room *()> m_room;
};

} // namespace zel
