#pragma once

#include "utils/clock.h"

#include <QCoro/QCoroTask>

namespace zel {

// Completes ms from now on the clock (a ManualClock moves it in tests).
QCoro::Task<> clockDelay(Clock &clock, qint64 ms);

} // namespace zel
