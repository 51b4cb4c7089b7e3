#pragma once

#include "core/callkit/room/room.h"
#include "utils/clock.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace zel {

inline constexpr qint64 kSupersededDisconnectLimitMs = 3000;
inline constexpr qint64 kSupersededDisposeLimitMs = 3000;

// Retires the room of a call that a new call replaces: a room still connected
// is disconnected (at most 3 s), then the room is disposed. Answers whether it
// was still connected. The room is freed once both ended; a room whose
// disconnect or disposal is still running (or that `busy` says still runs a
// teardown of its own) stays with `keeper` instead, so that work never meets a
// freed room.
QCoro::Task<bool> retireSupersededRoom(Clock &clock, std::unique_ptr<Room> room, QObject *keeper,
                                       bool busy = false);

} // namespace zel
