#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <functional>

namespace zel {

// Where an exception of a task that nobody awaits goes; the analytics service
// installs its uncaught-error recorder here.
using UncaughtHandler = std::function<void(const std::exception_ptr &error, const QString &source)>;
void setUncaughtHandler(UncaughtHandler handler);
void reportUncaught(const std::exception_ptr &error, const QString &source);

// Starts a task that nobody waits for. Its exception, if any, reaches the
// uncaught handler with the source; nothing escapes into the event loop.
void detached(QCoro::Task<> task, QString source);

// Runs a synchronous step the same way: a thrown exception is reported, not rethrown.
void guardedZone(const std::function<void()> &body, const QString &source);

} // namespace zel
