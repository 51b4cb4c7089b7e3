/*
 * Raises a held actor's update time when a change carries a newer one, then has the base class
 * apply the change.
 */
#include "screens/home/home_realtime_list.h"

#include "models/json_read.h"

namespace zel {

void HomeRealtimeList::updateActor(const Json &model)
{
    ActorListController *list = controller();
    const Json *id = jr::find(model, "id");
    std::shared_ptr<ZelActor> held;
    if (list && id && id->is_string()) {
        const QString actorId = QString::fromStdString(id->get<std::string>());
        for (int i = 0; i < list->count() && !held; ++i)
            if (list->at(i)->id == actorId)
                held = list->at(i);
    }
    // An equal or older time is not taken here: with 200 held, 150 leaves 200.
    const qint64 updatedAt = jr::lenientInt(model, "updatedAt", 0);
    // The time first: the update below re-sorts with it.
    if (held && updatedAt > held->updatedAt)
        held->updatedAt = updatedAt;
    EventsActorList::updateActor(model);
}

} // namespace zel
