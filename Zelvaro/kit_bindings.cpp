#include "Zelvaro/kit_bindings.h"

#include "actor_menu.h"
#include "actor_quick_actions.h"
#include "core/actor_open/actor_commands.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/analytics/zel_perf.h"
#include "core/ui/permission_service.h"
#include "kit_toast_presenter.h"
#include "providers/zel.h"
#include "theme/zel_glass_policy.h"
#include "user_card.h"
#include "utils/app_toast.h"
#include "utils/detached.h"
#include "utils/zel_ui_hooks.h"
#include "widgets/images/zel_image_cache.h"
#include "widgets/smart_form/pages_widget.h"
#include "widgets/ui/permission_dialog.h"

namespace zel_app {

void bindKitServices()
{
    zel::AppToast::setPresenter([](QWidget *context, const QString &message) {
        zel::KitToastPresenter::show(context, message);
    });
    // The kit's own controls (the search field's clear button) report to analytics.
    zel::ZelUiHooks::setUiControlReporter([](const QString &control, const QString &screen) {
        zel::ZelAnalytics::instance().track(zel::ZelEvents::uiControl(screen, control));
    });
    // A refused permission is explained in the kit's alert.
    zel::PermissionService::setDialogPresenter(
        [](QWidget *context, const QString &text) { zel::PermissionDialog::open(context, text); });
    // The frame reports name the theme's glass mode.
    zel::ZelPerf::setGlassModeSource([] { return zel::ZelGlassPolicy::instance().reportedMode(); });
    // A list row's "more" opens the actor menu.
    zel::ActorQuickActions::setMoreHandler(
        [](QWidget *context, std::shared_ptr<zel::ZelActor> actor) {
            zel::showActorMenu(std::move(actor), context);
        });
    // Smart pages open links and load images only through the client's rules.
    zel::installPxuHost();
    // A user card's "Info" opens the user through the session's commands.
    zel::UserCard::setInfoOpener([](qint64 userId, const zel::ZelUser &user) {
        zel::detached(zel::zelNotifier().commands().goUserInfo(userId, std::nullopt, user),
                      QStringLiteral("user_card_info"));
    });
    // The images of a session that ends stop loading with it, and the screens
    // that close or rebuild meanwhile start no new load: a request would
    // otherwise leave with the old session, even after the server ended it.
    // Loads resume with the next session.
    zel::ZelImageCache &images = zel::ZelImageCache::instance();
    QObject::connect(&zel::zelNotifier(), &zel::Zel::signingOut, &images,
                     &zel::ZelImageCache::closeSession);
    QObject::connect(&zel::zelNotifier(), &zel::Zel::signedOut, &images,
                     &zel::ZelImageCache::abortLoads);
}

} // namespace zel_app
