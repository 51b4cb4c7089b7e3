/*
 * Passes each list event to a replacement sink held in one function-local static or, while that is
 * empty, to the analytics service.
 */
#include "smart_list_tracker.h"

#include "core/analytics/zel_analytics.h"

namespace zel {

namespace {
SmartListTracker &sink()
{
    static SmartListTracker tracker;
    return tracker;
}
} // namespace

void setSmartListTracker(SmartListTracker tracker)
{
    sink() = std::move(tracker);
}

void trackSmartListEvent(const ZelEvent &event)
{
    if (sink())
        sink()(event);
    else
        ZelAnalytics::instance().track(event);
}

} // namespace zel
