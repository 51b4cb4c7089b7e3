#include "screens/meeting/call_placeholders.h"

#include "screens/meeting/stage/track_meeting_control.h"

namespace zel {

ThermalCallNotice::ThermalCallNotice(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ThermalCallNotice"));
    hide();
}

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

void CallOnTheGo::reset()
{
    set(false);
}

void CallOnTheGo::set(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT changed();
}

OnTheGoStage::OnTheGoStage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("OnTheGoStage"));
}

} // namespace zel
