/*
 * Records that the transcript was opened, builds its widget and suspends the caller until the dark
 * sheet holding it closes.
 */
#include "screens/meeting/transcript/transcript_sheet.h"

#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "screens/meeting/call_sheet.h"
#include "screens/meeting/transcript/meeting_transcript.h"

namespace zel {

QCoro::Task<> showTranscriptSheet(QWidget *context, QString workspaceId, QString actorId,
                                  QString surface, qint64 myUserId, std::function<void()> onAiAsked,
                                  Room *room, Clock &clock)
{
    // Tracked before the wait below, so the opening is reported while the sheet is still up and
    // not when it closes.
    ZelAnalytics::instance().track(ZelEvents::transcriptOpened(surface));
    auto *content = new MeetingTranscript(std::move(workspaceId), std::move(actorId), room,
                                          myUserId, {}, std::move(onAiAsked), nullptr, clock);
    // Dark wherever it opens (the pre-join preview is themed).
    co_await showDarkCallSheet(context, content, QStringLiteral("transcriptSheetBarrier"), clock);
}

} // namespace zel
