/*
 * Reports one use of a meeting control to analytics, leaving the state empty when the caller
 * passes neither on nor off.
 */
#include "screens/meeting/stage/track_meeting_control.h"

#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"

namespace zel {

void trackMeetingControl(const QString &control, std::optional<bool> on)
{
    std::optional<QString> state;
    if (on)
        state = *on ? QStringLiteral("on") : QStringLiteral("off");
    ZelAnalytics::instance().track(ZelEvents::uiControl(QStringLiteral("meeting"), control, state));
}

} // namespace zel
