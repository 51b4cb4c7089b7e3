#pragma once

#include "models/zel_actor.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace zel {

// The server calls of the quick actions on a list row, each with the actor's
// workspace and identifier. The default is the server method wrappers; tests
// put a fake in its place.
class ZelActorQuickActionsApi
{
public:
    virtual ~ZelActorQuickActionsApi() = default;
    // "reaction/read/update": count reactions read, the newest created at time (s).
    virtual QCoro::Task<> markRead(std::shared_ptr<ZelActor> actor, qint64 count, qint64 time);
    // "actor/starred/update".
    virtual QCoro::Task<> setStarred(std::shared_ptr<ZelActor> actor, bool starred);
    // "notification/settings/create" for the actor, until removed (no snooze).
    virtual QCoro::Task<> mute(std::shared_ptr<ZelActor> actor);
    // "notification/settings/delete" for the actor.
    virtual QCoro::Task<> unmute(std::shared_ptr<ZelActor> actor);
};

} // namespace zel
