#include "Zelvaro/kit_bindings.h"

#include "actor_menu.h"
#include "actor_quick_actions.h"
#include "kit_toast_presenter.h"
#include "screens/pages/pages_widget.h"
#include "utils/app_toast.h"

namespace zel_app {

void bindKitServices()
{
    zel::AppToast::setPresenter([](QWidget *context, const QString &message) {
        zel::KitToastPresenter::show(context, message);
    });
    // A list row's "more" opens the actor menu.
    zel::ActorQuickActions::setMoreHandler(
        [](QWidget *context, std::shared_ptr<zel::ZelActor> actor) {
            zel::showActorMenu(std::move(actor), context);
        });
    // Smart pages open links and load images only through the client's rules.
    zel::installPxuHost();
}

} // namespace zel_app
