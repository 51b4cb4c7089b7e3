#pragma once

#include "menu_item.h"
#include "models/zel_actor.h"

#include <QCoro/QCoroTask>

#include <memory>

class QWidget;

namespace zel {

// The actions on one actor, decided from the actor when the menu opens: the
// leading entries, copy link, share and edit (with the right to modify), then
// mute (a submenu of durations) or unmute.
QList<MenuItem> actorMenuItems(QWidget *context, std::shared_ptr<ZelActor> actor,
                               QList<MenuItem> leading = {});

// Opens the actor menu in the bottom action sheet and returns once it shows.
void showActorMenu(std::shared_ptr<ZelActor> actor, QWidget *context, QList<MenuItem> leading = {});

// Mutes the actor for a number of minutes (0: until unmuted), or unmutes it,
// under the blocking loader; the actor changes only after the server took it.
// A failure leaves the actor as it was and reaches the caller.
QCoro::Task<> actorMenuMute(std::shared_ptr<ZelActor> actor, qint64 minutes);
QCoro::Task<> actorMenuUnmute(std::shared_ptr<ZelActor> actor);

} // namespace zel
