#pragma once

#include "core/analytics/zel_event.h"

#include <functional>

namespace zel {

// Where the list views send their analytics events: the analytics service,
// unless a test put its own sink in place (an empty function restores it).
using SmartListTracker = std::function<void(const ZelEvent &event)>;
void setSmartListTracker(SmartListTracker tracker);
void trackSmartListEvent(const ZelEvent &event);

} // namespace zel
