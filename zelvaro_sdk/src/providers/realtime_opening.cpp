/*
 * Keeps one process-wide future for the socket's connect attempt, which `begin` replaces, `ended`
 * awaits and `reset` forgets.
 */
#include "providers/realtime_opening.h"

#include <QCoro/QCoroFuture>

#include <optional>

namespace zel {

namespace {
std::optional<QFuture<void>> &attemptUnderWay()
{
    static std::optional<QFuture<void>> attempt;
    return attempt;
}
} // namespace

void RealtimeOpening::begin(QFuture<void> attempt)
{
    attemptUnderWay() = std::move(attempt);
}

QCoro::Task<> RealtimeOpening::ended()
{
    // Works on a copy, so a `begin` or `reset` during the wait does not change which attempt is
    // awaited.
    const std::optional<QFuture<void>> attempt = attemptUnderWay();
    if (attempt && !attempt->isFinished())
        co_await *attempt;
}

void RealtimeOpening::reset()
{
    attemptUnderWay().reset();
}

} // namespace zel
