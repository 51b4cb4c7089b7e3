#pragma once

#include "utils/clock.h"

#include <functional>

namespace zel {

class ZelRouter;

// Takes the meeting screen off the stack when its call ends: one pop at once
// and, when that pop left the screen in place, a second one after the delay.
class CallEndNavigator
{
public:
    explicit CallEndNavigator(ZelRouter &router, Clock &clock = Clock::system(),
                              qint64 delayMs = 1000);
    ~CallEndNavigator();
    CallEndNavigator(const CallEndNavigator &) = delete;
    CallEndNavigator &operator=(const CallEndNavigator &) = delete;

    // inTree answers whether the screen is still on the stack.
    void onCallEnded(std::function<bool()> inTree);
    // Cancels the pending second pop.
    void dispose();
    bool pending() const { return m_timer != 0; }

private:
    // Pops once; false (and "call_end_pop_skipped" with the stage) when the
    // router cannot pop.
    bool pop(const QString &stage);

    ZelRouter &m_router;
    Clock &m_clock;
    qint64 m_delayMs;
    Clock::TimerId m_timer = 0;
};

} // namespace zel
