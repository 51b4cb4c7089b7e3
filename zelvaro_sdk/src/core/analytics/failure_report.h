#pragma once

#include "api/api_failure.h"
#include "core/analytics/zel_event.h"

#include <QString>

#include <exception>

namespace zel {

// Converts one failure to an ApiFailure, records it as an issue when the
// classifier says so and it was not reported already, and returns it.
ApiFailure reportGuardedFailure(const std::exception_ptr &error, const QString &name,
                                const ZelEventParameters &keys = {});

} // namespace zel
