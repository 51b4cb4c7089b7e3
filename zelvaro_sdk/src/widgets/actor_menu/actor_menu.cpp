/*
 * Builds the action menu of one actor and carries out its mute and unmute. Which entries appear is
 * read from the actor once, while the list is built; the actions hold the actor by shared pointer
 * and run later, when picked. Muting and unmuting wait for the server call under the loader and
 * then change the local actor, so its listeners hear of the change only after success.
 */
#include "actor_menu.h"

#include "api/config.h"
#include "api/rpc/zel_api.h"
#include "bottom_action_sheet.h"
#include "core/routing/app_route.h"
#include "utils/app_toast.h"
#include "utils/detached.h"
#include "widgets/ui/loader_service.h"
#include "widgets/ui/popup_service.h"
#include "widgets/users/actor_users.h"
#include "zel_icon_assets.h"
#include "zel_l10n.h"
#include "zel_localization_scope.h"

#include "app_localizations.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace zel {

namespace {
MenuItem entry(const QString &title, const char *icon, std::function<void()> action)
{
    MenuItem item;
    item.title = title;
    item.svgIcon = zelIconPath(icon);
    item.action = std::move(action);
    return item;
}

// Starts the mute without waiting for it, since a menu action is a plain function and cannot
// await.
void startMute(std::shared_ptr<ZelActor> actor, qint64 minutes)
{
    // Not caught here: a failure is reported as an uncaught error.
    detached(actorMenuMute(std::move(actor), minutes), QStringLiteral("actor_menu_mute"));
}
} // namespace

QList<MenuItem> actorMenuItems(QWidget *contextWidget, std::shared_ptr<ZelActor> actor,
                               QList<MenuItem> leading)
{
    QList<MenuItem> items = std::move(leading);
    // Without an actor the menu is just the caller's leading entries.
    if (!actor)
        return items;
    // The actions may run after the widget is gone, so they hold it weakly, while the actor is
    // kept alive by its shared pointer.
    QPointer<QWidget> context(contextWidget);
    const AppLocalizations &t =
        contextWidget ? ZelL10nContext::l10n(contextWidget) : ZelL10n::current();

    items << entry(t.actorMenuCopyLink(), "files__copy.svg", [context, actor] {
        QGuiApplication::clipboard()->setText(
            Config::actorUrl(actor->accId, actor->id, actor->isP2pChat() || actor->isGroupChat()));
        // The toast's text is looked up at the click; if the widget has gone, the current language
        // is used.
        const AppLocalizations &l = context ? ZelL10nContext::l10n(context) : ZelL10n::current();
        AppToast::toast(context, l.eventCopied());
    });
    if (actor->privs.modify) {
        // The sheet's title is copied as text now, so the action needs no lookup when it runs.
        const QString sharedWith = t.actorMenuSharedWith();
        items << entry(
            t.actorMenuShare(), "custom_icons__profile_plus.svg", [context, actor, sharedWith] {
                // The sheet needs a widget to open over; if that has gone, the click does nothing.
                if (context)
                    PopupService::showModalPopup(new ActorUsers(actor), context, sharedWith);
            });
        items << entry(t.commonEdit(), "general__edit.svg",
                       [actor] { Routes::eventCreate.push(nullptr, actor); });
    }
    if (!actor->isMuted()) {
        // This entry has no action of its own: it only carries the submenu.
        MenuItem mute = entry(t.actorMenuMute(), "general__notification_off.svg", {});
        // Durations are in minutes: 8 hours is 8 * 60 = 480, and 7 days is 7 * 24 * 60 = 10080.
        // Forever is passed as 0.
        mute.submenu = QList<MenuItem>{
            entry(t.actorMenuMuteForever(), "general__notification_off.svg",
                  [actor] { startMute(actor, 0); }),
            entry(t.actorMenuMuteHours(1), "custom_icons__timer.svg",
                  [actor] { startMute(actor, 60); }),
            entry(t.actorMenuMuteHours(8), "custom_icons__timer.svg",
                  [actor] { startMute(actor, 480); }),
            entry(t.actorMenuMuteDays(1), "custom_icons__timer.svg",
                  [actor] { startMute(actor, 1440); }),
            entry(t.actorMenuMuteDays(7), "custom_icons__timer.svg",
                  [actor] { startMute(actor, 10080); }),
        };
        items << mute;
    } else {
        items << entry(t.actorMenuUnmute(), "general__notification.svg", [actor] {
            detached(actorMenuUnmute(actor), QStringLiteral("actor_menu_unmute"));
        });
    }
    return items;
}

void showActorMenu(std::shared_ptr<ZelActor> actor, QWidget *context, QList<MenuItem> leading)
{
    if (!context || !actor)
        return;
    detached(showBottomMenu(context, actorMenuItems(context, actor, std::move(leading))),
             QStringLiteral("actor_menu"));
}

QCoro::Task<> actorMenuMute(std::shared_ptr<ZelActor> actor, qint64 minutes)
{
    // The coroutine takes the actor by value, so it stays alive while the call is pending, even if
    // the menu and its row are gone.
    auto call = zelApi().notification.createForActor(actor->accId, actor->id, minutes);
    // A failed call throws here, which skips the update below.
    co_await LoaderService::show(std::move(call));
    ZelActor::Changes changes;
    changes.notificationSettings = ZelNotifSettings::create(minutes);
    actor->update(changes);
}

QCoro::Task<> actorMenuUnmute(std::shared_ptr<ZelActor> actor)
{
    auto call = zelApi().notification.deleteForActor(actor->accId, actor->id);
    co_await LoaderService::show(std::move(call));
    actor->resetNotificationSettings();
}

} // namespace zel
