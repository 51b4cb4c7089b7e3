/*
 * Opens the participant card in a modal sheet and suspends the caller until that sheet ends. The
 * overload without a clock forwards to the other with the system clock.
 */
#include "participant_info_sheet.h"

#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/callkit/room/participant.h"
#include "core/callkit/support/participant_info.h"
#include "screens/meeting/info/participant_info_card.h"
#include "utils/clock.h"
#include "utils/shared_result.h"
#include "widgets/zel_modal_sheet.h"

#include <QPointer>

namespace zel {

QString deviceIconOf(const Participant &participant)
{
    return participantDeviceIcon(
        ParticipantInfo::of(participant.attributes(), participant.kind()).device);
}

QCoro::Task<> showParticipantInfo(QWidget *context, Participant *participant, bool local)
{
    co_await showParticipantInfo(context, participant, local, Clock::system());
}

QCoro::Task<> showParticipantInfo(QWidget *context, Participant *participant, bool local,
                                  Clock &clock)
{
    // Tracked before the null check, so a request that opens nothing is counted too.
    ZelAnalytics::instance().track(ZelEvents::callParticipantInfoOpened(local));
    if (!context || !participant)
        co_return;
    auto *card = new ParticipantInfoCard(participant, local, clock);
    ZelModalSheet::Options options;
    options.maxWidth = 560;
    options.surface = false; // the card paints the stage's surface and the handle
    QPointer<ZelModalSheet> open(ZelModalSheet::open(context, card, options));
    // Waiting on a sheet that is missing or already closed would not end, as no signal would come.
    if (open && !open->isClosed()) {
        // Closed, or gone with its window without closing.
        SharedResult<bool> ended;
        // Both handlers hold copies of the same shared result, so whichever signal comes first
        // resumes the wait.
        QObject::connect(open, &ZelModalSheet::closed, open,
                         [ended]() mutable { ended.setValue(true); });
        QObject::connect(open, &QObject::destroyed, [ended]() mutable { ended.setValue(true); });
        co_await ended;
    }
}

} // namespace zel
