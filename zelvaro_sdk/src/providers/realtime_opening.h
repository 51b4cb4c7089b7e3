#pragma once

#include <QCoro/QCoroTask>
#include <QFuture>

namespace zel {

// The first connect attempt of the opened workspace's realtime socket. Opening
// a workspace does not wait for it, so that the home list paints first;
// whatever needs the socket waits for it here instead.
class RealtimeOpening
{
public:
    // The attempt under way; it ends when its future finishes.
    static void begin(QFuture<void> attempt);
    // Ends when the attempt under way has ended (at once when there is none).
    static QCoro::Task<> ended();
    static void reset();
};

} // namespace zel
