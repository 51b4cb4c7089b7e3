#include "screens/meeting/transcript/transcript_sheet.h"

#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "screens/meeting/call_resizable_sheet.h"
#include "screens/meeting/transcript/meeting_transcript.h"
#include "utils/shared_result.h"

#include <QPointer>

namespace zel {

QCoro::Task<> showTranscriptSheet(QWidget *context, QString workspaceId, QString actorId,
                                  QString surface, qint64 myUserId, std::function<void()> onAiAsked,
                                  Room *room, Clock &clock)
{
    ZelAnalytics::instance().track(ZelEvents::transcriptOpened(surface));
    auto *content = new MeetingTranscript(std::move(workspaceId), std::move(actorId), room,
                                          myUserId, {}, std::move(onAiAsked), nullptr, clock);
    auto held = std::make_shared<QPointer<CallResizableSheet>>();
    QPointer<CallResizableSheet> sheet = new CallResizableSheet(
        content,
        [held] {
            if (*held)
                (*held)->deleteLater();
        },
        clock, context);
    *held = sheet;
    sheet->show();
    sheet->raise();
    // Closed by a drag, replaced, or gone with the screen.
    SharedResult<bool> ended;
    QObject::connect(sheet, &QObject::destroyed, [ended]() mutable { ended.setValue(true); });
    co_await ended;
}

} // namespace zel
