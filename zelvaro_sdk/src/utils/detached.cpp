/*
 * Catches what escapes an unawaited task or a guarded step and funnels it through reportUncaught,
 * to the installed handler or else the log.
 */
#include "utils/detached.h"

#include "utils/logger.h"

namespace zel {

namespace {

UncaughtHandler &handler()
{
    static UncaughtHandler h;
    return h;
}

// Both parameters are taken by value so the coroutine frame owns them after detached() has
// returned.
QCoro::Task<> watch(QCoro::Task<> task, QString source)
{
    try {
        co_await std::move(task);
    } catch (...) {
        reportUncaught(std::current_exception(), source);
    }
}

} // namespace

void setUncaughtHandler(UncaughtHandler h)
{
    handler() = std::move(h);
}

void reportUncaught(const std::exception_ptr &error, const QString &source)
{
    try {
        if (handler()) {
            handler()(error, source);
            return;
        }
    } catch (...) {
    }
    // Reached without a handler or when the handler itself throws; only the source is logged.
    slog().severe(QLatin1String("uncaught ") + source);
}

void detached(QCoro::Task<> task, QString source)
{
    watch(std::move(task), std::move(source));
}

void guardedZone(const std::function<void()> &body, const QString &source)
{
    try {
        body();
    } catch (...) {
        reportUncaught(std::current_exception(), source);
    }
}

} // namespace zel
