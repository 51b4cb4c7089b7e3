/*
 * Takes over a replaced call's room, ends it in two bounded steps and frees it only if nothing may
 * still be using it. The settled flag carries that decision through both steps.
 */
#include "core/callkit/engine/teardown/retire_superseded_room.h"

#include "api/api_failure.h"
#include "core/callkit/room/timed_await.h"
#include "utils/logger.h"

namespace zel {

QCoro::Task<bool> retireSupersededRoom(Clock &clock, std::unique_ptr<Room> owned, QObject *keeper,
                                       bool busy)
{
    if (!owned)
        co_return false;
    // Ownership passes to the keeper before the first wait, so the room does not depend on this
    // coroutine to stay alive.
    Room *room = owned.release();
    room->setParent(keeper);
    const bool connected = room->connectionState() != RoomConnectionState::Disconnected;
    bool settled = !busy;
    if (connected) {
        std::exception_ptr failure;
        try {
            auto leaving = awaitAtMost(clock, detail::asMonostate(room->disconnect()),
                                       kSupersededDisconnectLimitMs);
            co_await std::move(leaving);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // A passed limit lands here too, and the disconnect may then still be running;
            // disposal is tried all the same.
            settled = false;
            slog().warning(QStringLiteral("[CallKit] superseded room disconnect failed: ") +
                           errorText(failure));
        }
    }
    std::exception_ptr failure;
    try {
        auto disposing =
            awaitAtMost(clock, detail::asMonostate(room->dispose()), kSupersededDisposeLimitMs);
        co_await std::move(disposing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        settled = false;
        slog().warning(QStringLiteral("[CallKit] superseded room dispose failed: ") +
                       errorText(failure));
    }
    // deleteLater frees the room from the event loop, after the calls now on the stack have
    // returned.
    if (settled)
        room->deleteLater();
    // Tells the state found at the start, whether or not the disconnect succeeded.
    co_return connected;
}

} // namespace zel
