/*
 * Builds the swipe actions of an actor's row and runs them optimistically: the record changes
 * first, the server call follows, and a failed call undoes the change. The ids that actionsFor
 * puts in its lists are the ones run branches on, so the two must change together. For each id run
 * prepares a server call, an undo and a failure text, then one shared tail awaits, undoes and
 * reports. The in-flight keys, the api, the clock and the "more" handler are process-wide, shared
 * by all rows.
 */
#include "actor_quick_actions.h"

#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "utils/app_toast.h"
#include "utils/clock.h"
#include "zel_actor_quick_actions_api.h"
#include "zel_icon_assets.h"
#include "zel_l10n.h"
#include "zel_localization_scope.h"
#include "zel_theme_context.h"

#include "app_localizations.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QWidget>

namespace zel {

namespace {

QSet<QString> &inFlight()
{
    static QSet<QString> set;
    return set;
}

std::shared_ptr<ZelActorQuickActionsApi> &apiSlot()
{
    static std::shared_ptr<ZelActorQuickActionsApi> api;
    return api;
}

// Not owned: whoever sets a clock keeps it alive until setClock(nullptr) brings the system clock
// back.
Clock *g_clock = nullptr;
Clock &clock()
{
    return g_clock ? *g_clock : Clock::system();
}

ActorQuickActions::MoreHandler &moreHandler()
{
    static ActorQuickActions::MoreHandler handler;
    return handler;
}

// sendEvent delivers before it returns, so the request can live on the stack. A row that is
// already gone opens nothing.
void openRowMenu(QWidget *context)
{
    if (!context)
        return;
    const QPoint at = context->rect().center();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, at, context->mapToGlobal(at));
    QCoreApplication::sendEvent(context, &request);
}

void report(const QString &list, const QString &action, ZelSwipeTrigger trigger, bool ok)
{
    ZelAnalytics::instance().track(
        ZelEvents::listSwipeAction(list, action, swipeTriggerName(trigger), ok));
}

// Removes the in-flight key however the run ends.
struct InFlightRelease
{
    // Must not be copied: the destructor of a copy would free the key while the run still waits.
    QString key;
    ~InFlightRelease() { inFlight().remove(key); }
};

} // namespace

QPair<QList<ZelSwipeAction>, QList<ZelSwipeAction>>
ActorQuickActions::actionsFor(const QWidget *context, const ZelActor &actor)
{
    // An unstarred, muted actor with 3 unread reactions gets "read" leading and "star", "unmute",
    // "more" trailing.
    const ZelColors &c = ZelThemeContext::zel(context);
    const AppLocalizations &t = ZelL10nContext::l10n(context);
    QList<ZelSwipeAction> leading;
    if (actor.unreadReactions > 0)
        leading.append({QStringLiteral("read"), t.swipeMarkRead(),
                        zelIconPath("custom_icons__read_all.svg"), c.primary});
    QList<ZelSwipeAction> trailing;
    if (actor.starred)
        trailing.append({QStringLiteral("unstar"), t.swipeUnstar(),
                         zelIconPath("general__star_off.svg"), c.warning});
    else
        trailing.append(
            {QStringLiteral("star"), t.swipeStar(), zelIconPath("general__star.svg"), c.warning});
    if (!actor.isMuted())
        trailing.append({QStringLiteral("mute"), t.swipeMute(),
                         zelIconPath("general__notification_off.svg"), c.secondary});
    else
        trailing.append({QStringLiteral("unmute"), t.swipeUnmute(),
                         zelIconPath("general__notification.svg"), c.secondary});
    trailing.append({QStringLiteral("more"), t.swipeMore(),
                     zelIconPath("interface__menu_kebab_horizontal.svg"), c.neutral});
    return {leading, trailing};
}

QString ActorQuickActions::inFlightKey(const QString &actorId, const QString &actionId)
{
    // Opposite actions share a key: "star" and "unstar" on actor a1 both give "a1:star". Otherwise
    // an "unstar" could start while "star" still waits, and the undo of one would overwrite the
    // change of the other.
    QString kind = actionId;
    if (actionId == QLatin1String("star") || actionId == QLatin1String("unstar"))
        kind = QStringLiteral("star");
    else if (actionId == QLatin1String("mute") || actionId == QLatin1String("unmute"))
        kind = QStringLiteral("mute");
    return actorId + QLatin1Char(':') + kind;
}

bool ActorQuickActions::isInFlight(const QString &key)
{
    return inFlight().contains(key);
}

int ActorQuickActions::inFlightCount()
{
    return int(inFlight().size());
}

void ActorQuickActions::setApi(std::shared_ptr<ZelActorQuickActionsApi> api)
{
    apiSlot() = std::move(api);
}

ZelActorQuickActionsApi &ActorQuickActions::api()
{
    // Made on first use, and again after setApi was given null, so the reference is valid in
    // either case.
    if (!apiSlot())
        apiSlot() = std::make_shared<ZelActorQuickActionsApi>();
    return *apiSlot();
}

void ActorQuickActions::setClock(Clock *clock)
{
    g_clock = clock;
}

void ActorQuickActions::setMoreHandler(MoreHandler handler)
{
    moreHandler() = std::move(handler);
}

QCoro::Task<bool> ActorQuickActions::run(QWidget *contextWidget, QString actionId,
                                         std::shared_ptr<ZelActor> actor, QString listName,
                                         std::function<void()> onChanged, ZelSwipeTrigger trigger)
{
    // The widget may be destroyed while the call is awaited, so it is held weakly; the actor is
    // held strongly, so the undo works without the row.
    QPointer<QWidget> context(contextWidget);
    if (!actor)
        co_return false;
    // "more" changes no record and makes no server call, so it takes no key and is reported as a
    // success at once.
    if (actionId == QLatin1String("more")) {
        if (moreHandler())
            moreHandler()(context, actor);
        else
            openRowMenu(context);
        report(listName, actionId, trigger, true);
        co_return true;
    }

    const QString key = inFlightKey(actor->id, actionId);
    if (inFlight().contains(key))
        co_return false;

    // The catalogue is used just up to the await: failureText takes its copy now, as the context
    // may be gone when the call fails.
    const AppLocalizations &t = context ? ZelL10nContext::l10n(context) : ZelL10n::current();
    std::function<QCoro::Task<>()> call;
    std::function<void()> restore;
    QString failureText;
    if (actionId == QLatin1String("read")) {
        // Taken before the local change: the server call and the undo both need the count from
        // before it.
        const qint64 count = actor->unreadReactions;
        const qint64 time =
            actor->lastReaction ? actor->lastReaction->createdAt : clock().now().toSecsSinceEpoch();
        actor->markAsReadReactions(count);
        call = [actor, count, time] { return api().markRead(actor, count, time); };
        restore = [actor, count] { actor->restoreUnreadReactions(count); };
        failureText = t.swipeFailedRead();
    } else if (actionId == QLatin1String("star") || actionId == QLatin1String("unstar")) {
        // actionsFor offers "star" just for an unstarred actor and "unstar" for a starred one, so
        // !target is the value to go back to.
        const bool target = actionId == QLatin1String("star");
        ZelActor::Changes change;
        change.starred = target;
        actor->update(change);
        call = [actor, target] { return api().setStarred(actor, target); };
        restore = [actor, target] {
            ZelActor::Changes back;
            back.starred = !target;
            actor->update(back);
        };
        failureText = target ? t.swipeFailedStar() : t.swipeFailedUnstar();
    } else if (actionId == QLatin1String("mute") || actionId == QLatin1String("unmute")) {
        // Whatever settings were there come back exactly on failure.
        const std::optional<ZelNotifSettings> previous = actor->notificationSettings;
        const bool mute = actionId == QLatin1String("mute");
        if (mute) {
            ZelActor::Changes change;
            change.notificationSettings = ZelNotifSettings::create(0, clock());
            actor->update(change);
            call = [actor] { return api().mute(actor); };
            failureText = t.swipeFailedMute();
        } else {
            actor->resetNotificationSettings();
            call = [actor] { return api().unmute(actor); };
            failureText = t.swipeFailedUnmute();
        }
        // An actor that had no settings gets them reset; one that had some gets the saved copy.
        restore = [actor, previous] {
            if (previous) {
                ZelActor::Changes back;
                back.notificationSettings = previous;
                actor->update(back);
            } else {
                actor->resetNotificationSettings();
            }
        };
    } else {
        co_return false;
    }

    // From here the key is held until the coroutine body ends, so isInFlight is true during both
    // onChanged calls. The unknown ids above have returned before taking one.
    inFlight().insert(key);
    InFlightRelease release{key};
    if (onChanged)
        onChanged();

    bool failed = false;
    // The call is started inside the try as well, so an exception thrown before there is a task to
    // await counts as a failure too.
    try {
        co_await call();
    } catch (...) {
        failed = true;
    }
    if (!failed) {
        report(listName, actionId, trigger, true);
        co_return true;
    }
    // The undo comes before onChanged, so that a row refreshed by the callback shows the restored
    // record.
    restore();
    if (onChanged)
        onChanged();
    report(listName, actionId, trigger, false);
    if (context)
        AppToast::toast(context, failureText);
    co_return false;
}

} // namespace zel
