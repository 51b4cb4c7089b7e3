/*
 * Holds one process-wide flag whose changes all pass through set(), so changed() fires only when
 * the value really differs.
 */
#include "screens/meeting/on_the_go/call_on_the_go.h"

#include "screens/meeting/stage/track_meeting_control.h"

namespace zel {

CallOnTheGo &CallOnTheGo::instance()
{
    static CallOnTheGo flag;
    return flag;
}

void CallOnTheGo::exit()
{
    if (!m_active)
        return;
    trackMeetingControl(QStringLiteral("on_the_go"), false);
    set(false);
}

void CallOnTheGo::enter()
{
    set(true);
}

void CallOnTheGo::reset()
{
    set(false);
}

void CallOnTheGo::set(bool active)
{
    if (m_active == active)
        return;
    // Stored before the signal, so a slot that calls active() reads the new value.
    m_active = active;
    Q_EMIT changed();
}

} // namespace zel
