#include "Zelvaro/kit_bindings.h"

#include "utils/app_toast.h"
#include "kit_toast_presenter.h"

namespace zel_app {

void bindKitServices()
{
    zel::AppToast::setPresenter([](QWidget *context, const QString &message) {
        zel::KitToastPresenter::show(context, message);
    });
}

} // namespace zel_app
