#include "event_info_panel.h"

#include "models/zel_actor.h"
#include "utils/clock.h"
#include "zel_date_skeletons.h"

namespace zel {

QString EventInfoPanel::dateLine(const ZelActor &actor)
{
    return dateLine(actor, Clock::system());
}

QString EventInfoPanel::dateLine(const ZelActor &actor, const Clock &clock)
{
    if (actor.startDateSeconds == 0 && actor.endDateSeconds == 0)
        return actor.dateString(clock);
    const QDateTime start = QDateTime::fromSecsSinceEpoch(actor.startDateSeconds).toLocalTime();
    const QDateTime end = QDateTime::fromSecsSinceEpoch(actor.endDateSeconds).toLocalTime();
    const bool thisYear = start.date().year() == clock.now().toLocalTime().date().year();
    const QString day = ZelDateSkeletons::format(
        thisYear ? QStringLiteral("MMMEd") : QStringLiteral("yMMMEd"), start);
    const QString hm = QStringLiteral("Hm");
    const QString head = day + QStringLiteral(" · ") + ZelDateSkeletons::format(hm, start);
    if (end <= start)
        return head;
    if (end.date() == start.date())
        return head + QStringLiteral(" – ") + ZelDateSkeletons::format(hm, end);
    return head + QStringLiteral(" – ") + ZelDateSkeletons::format(QStringLiteral("MMMd"), end) +
           QStringLiteral(", ") + ZelDateSkeletons::format(hm, end);
}

} // namespace zel
