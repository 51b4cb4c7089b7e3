/*
 * Forwards the message to the application's toast on the given view.
 */
#include "core/callkit/engine/overlay_toast.h"

#include "utils/app_toast.h"

namespace zel {

void showOverlayToast(QWidget *overlay, const QString &message)
{
    AppToast::toast(overlay, message);
}

} // namespace zel
