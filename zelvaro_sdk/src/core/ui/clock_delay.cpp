#include "core/ui/clock_delay.h"

#include "core/ui/one_shot.h"

namespace zel {

QCoro::Task<> clockDelay(Clock &clock, qint64 ms)
{
    OneShot done;
    // The timer only fires the shared completion, never this frame directly.
    clock.startTimer(qMax<qint64>(ms, 1), [done]() mutable { done.fire(); });
    co_await done.wait();
}

} // namespace zel
