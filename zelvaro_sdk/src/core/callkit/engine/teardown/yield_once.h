#pragma once

#include "utils/shared_result.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

namespace zel {

// Lets the event loop run one turn before the caller goes on. Tied to
// `context`: when it is destroyed first the caller is never resumed.
inline QCoro::Task<> yieldOnce(QObject *context)
{
    SharedResult<bool> turn;
    QTimer::singleShot(0, context, [turn]() mutable { turn.setValue(true); });
    co_await turn;
}

} // namespace zel
