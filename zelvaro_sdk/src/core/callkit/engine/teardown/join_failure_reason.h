#pragma once

#include <QString>

#include <exception>

namespace zel {

// The reason word of a failed join ("workspace_unavailable", "api_" and the
// server failure's reason, "signal_timeout", "media_timeout", "negotiation",
// "signal_connect" or "error"); a call that fails to join ends with
// "join_failed_" followed by it.
QString joinFailureReason(const std::exception_ptr &failure);

} // namespace zel
