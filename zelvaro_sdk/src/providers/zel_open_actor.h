#pragma once

#include "core/actor_open/actor_open.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

namespace zel {

class Zel;

// The navigation table of an opening: the chat screen, the event screen
// (on its chat tab or with the given query), or the access-denied and
// not-found screens. `selectedWorkspaceId` stands in for an empty accId.
void navigateActorOpen(const ActorOpenNavigation &to, const QString &selectedWorkspaceId);

// The operations of an opening bound to the session notifier, the stored
// workspaces, the browser sign-in, the actor service and the router.
ActorOpenDeps zelActorOpenDeps(Zel &zel);

// `Zel.openActor`: opens an actor from outside its screens (a deep link, a
// tapped notification, a link in a text). Never throws.
QCoro::Task<> zelOpenActor(Zel &zel, QString actorId, QString route, QString source,
                           QMap<QString, QString> queryParameters = {}, QString zelUrl = {},
                           QString workspaceId = {});

} // namespace zel
