#pragma once

#include "utils/clock.h"

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace zel {

// Opens content in a resizable call sheet over context, dark whatever the
// application's theme, above a barrier of black at 25 % (an object named
// barrierName, none without a context) that closes the sheet when clicked.
// Completes when the sheet is gone: closed by a drag or the barrier,
// replaced, or destroyed with its screen.
QCoro::Task<> showDarkCallSheet(QWidget *context, QWidget *content, QString barrierName,
                                Clock &clock = Clock::system());

} // namespace zel
