#pragma once

#include "core/events/events_actor_list.h"

namespace zel {

// The home lists' view of the realtime stream: as the shared dispatch, and an
// actor change that carries a newer update time takes it, so the changed
// row moves to its place in the newest-first list.
class HomeRealtimeList : public EventsActorList
{
    Q_OBJECT
public:
    using EventsActorList::EventsActorList;

    void updateActor(const Json &model) override;
};

} // namespace zel
