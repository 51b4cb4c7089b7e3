#pragma once

#include "utils/clock.h"

#include <QPointer>
#include <QString>

class QWidget;

namespace zel {

// A design-kit toast of the message in a new entry over `overlay` (the
// whole window): at the bottom centre, 20 above the bottom, on a transparent
// surface that lets every click through. The entry is removed 4 s later on
// the clock, unless something removed it before. Returns the entry (null
// without an overlay).
QPointer<QWidget> showOverlayToast(QWidget *overlay, const QString &message,
                                   Clock &clock = Clock::system());

} // namespace zel
