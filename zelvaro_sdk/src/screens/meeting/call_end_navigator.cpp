/*
 * Pops the meeting screen when its call ends and tries once more after a delay if the screen is
 * still there. The caller's inTree check guards both attempts, and a first pop that is refused
 * starts no timer.
 */
#include "screens/meeting/call_end_navigator.h"

#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/routing/zel_router.h"

namespace zel {

CallEndNavigator::CallEndNavigator(ZelRouter &router, Clock &clock, qint64 delayMs)
    : m_router(router)
    , m_clock(clock)
    , m_delayMs(delayMs)
{}

CallEndNavigator::~CallEndNavigator()
{
    // The timer's callback uses this object, so it must not outlive it.
    dispose();
}

void CallEndNavigator::dispose()
{
    if (m_timer)
        m_clock.cancelTimer(m_timer);
    m_timer = 0;
}

bool CallEndNavigator::pop(const QString &stage)
{
    if (!m_router.canPop()) {
        ZelAnalytics::instance().track(ZelEvents::callEndPopSkipped(stage));
        return false;
    }
    m_router.pop();
    return true;
}

void CallEndNavigator::onCallEnded(std::function<bool()> inTree)
{
    if (!inTree())
        return;
    if (!pop(QStringLiteral("first")))
        return;
    // A second call end replaces the pending timer, leaving one at most.
    dispose();
    m_timer = m_clock.startTimer(m_delayMs, [this, inTree = std::move(inTree)] {
        m_timer = 0;
        if (inTree())
            pop(QStringLiteral("tail"));
    });
}

} // namespace zel
