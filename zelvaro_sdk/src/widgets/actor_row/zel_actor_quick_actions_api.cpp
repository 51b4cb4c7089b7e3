/*
 * Forwards each quick action to the matching zelApi() call with the actor's accId and id, and
 * completes when that call does.
 */
#include "zel_actor_quick_actions_api.h"

#include "api/rpc/zel_api.h"

namespace zel {

// The actor is taken by value, so the coroutine's frame holds it for as long as the call is
// awaited.
QCoro::Task<> ZelActorQuickActionsApi::markRead(std::shared_ptr<ZelActor> actor, qint64 count,
                                                qint64 time)
{
    co_await zelApi().reaction.readUpdate(actor->accId, actor->id, count, time);
}

QCoro::Task<> ZelActorQuickActionsApi::setStarred(std::shared_ptr<ZelActor> actor, bool starred)
{
    co_await zelApi().actor.actorStarredUpdate(actor->accId, actor->id, starred);
}

QCoro::Task<> ZelActorQuickActionsApi::mute(std::shared_ptr<ZelActor> actor)
{
    co_await zelApi().notification.createForActor(actor->accId, actor->id, 0);
}

QCoro::Task<> ZelActorQuickActionsApi::unmute(std::shared_ptr<ZelActor> actor)
{
    co_await zelApi().notification.deleteForActor(actor->accId, actor->id);
}

} // namespace zel
