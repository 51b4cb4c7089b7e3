/*
 * Makes the card for one actor and lets a tap push the chat or event route with that actor. The
 * tap handler holds the actor weakly, so a tap after the actor is gone does nothing.
 */
#include "screens/home/home_actor_row.h"

#include "actor_card_event.h"
#include "core/routing/zel_router.h"
#include "models/zel_actor.h"

namespace zel {

QWidget *makeHomeActorRow(const std::shared_ptr<ZelActor> &actor, SmartListType type)
{
    const bool chats = type == SmartListType::chats;
    auto *row =
        new ActorCardEvent(actor, chats ? QStringLiteral("chats") : QStringLiteral("events"));
    const std::weak_ptr<ZelActor> weak = actor;
    const QString route = chats ? QStringLiteral("/chat") : QStringLiteral("/event");
    row->setOnTap([weak, route] {
        if (auto held = weak.lock())
            ZelRouter::instance().push(route, held);
    });
    return row;
}

} // namespace zel
