#pragma once

#include <QString>

class QWidget;

namespace zel {

// A short message over the whole window, above the call's floating views.
// Until the call's own overlay exists it is the application's toast on the
// given view.
void showOverlayToast(QWidget *overlay, const QString &message);

} // namespace zel
