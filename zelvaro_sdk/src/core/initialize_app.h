#pragma once

#include <QCoro/QCoroTask>

namespace zel {

// The start-up steps, in their fixed order; "foreground" steps are skipped
// when started for a background message.
QCoro::Task<> initializeApp(bool setupFromBackground);

} // namespace zel
