#pragma once

#include "core/actor_open/actor_commands.h"

namespace zel {

class Zel;

// What the actor commands read of a session and where they go: the
// notifier's selected workspace (its events form and widget reference), its
// signed-in user, the clock and the router.
ActorCommandsContext sessionActorCommandsContext(const Zel &zel);

} // namespace zel
