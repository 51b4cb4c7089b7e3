#pragma once

#include "models/zel_actor.h"
#include "zel_swipe_action.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace zel {

class Clock;
class ZelActorQuickActionsApi;

// What an actor's list row offers without opening the actor, and what running
// one does: the record changes at once, the server is told, and a failed call
// puts back exactly what was changed, shows the action's toast and is
// reported. One run per actor and kind of action at a time.
class ActorQuickActions
{
public:
    ActorQuickActions() = delete;

    // Leading: "read" while the actor has unread reactions. Trailing: "star" or
    // "unstar", "mute" or "unmute", "more", in that order. Texts and colours
    // come from the context's catalogue and theme.
    static QPair<QList<ZelSwipeAction>, QList<ZelSwipeAction>> actionsFor(const QWidget *context,
                                                                          const ZelActor &actor);

    // Runs an action: true when it went through (or was "more"), false when it
    // was refused (already in flight), unknown or failed. onChanged runs after
    // the local change and again after a restore. The context shows the
    // failure toast while it still exists.
    static QCoro::Task<bool> run(QWidget *context, QString actionId,
                                 std::shared_ptr<ZelActor> actor, QString listName,
                                 std::function<void()> onChanged, ZelSwipeTrigger trigger);

    // actor id + ":" + "star" (star, unstar), "mute" (mute, unmute) or the id.
    static QString inFlightKey(const QString &actorId, const QString &actionId);
    static bool isInFlight(const QString &key);
    static int inFlightCount();

    // The server calls; none restores the default (the server method wrappers).
    static void setApi(std::shared_ptr<ZelActorQuickActionsApi> api);
    static ZelActorQuickActionsApi &api();
    // The time of "now" for a read without a last reaction and of a local mute.
    static void setClock(Clock *clock);

    // What "more" opens. The default opens the context menu of the row that
    // asked (a keyboard context-menu request to the context).
    using MoreHandler = std::function<void(QWidget *context, std::shared_ptr<ZelActor> actor)>;
    static void setMoreHandler(MoreHandler handler);
};

} // namespace zel
