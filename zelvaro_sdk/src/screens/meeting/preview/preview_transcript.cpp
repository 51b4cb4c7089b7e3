/*
 * Starts the transcript sheet for an actor as a detached task, so the caller goes on without
 * awaiting it.
 */
#include "screens/meeting/preview/preview_transcript.h"

#include "models/zel_actor.h"
#include "screens/meeting/transcript/transcript_sheet.h"
#include "utils/detached.h"

namespace zel {

void openPreviewTranscript(QWidget *context, const ZelActor &actor)
{
    detached(showTranscriptSheet(context, actor.accId, actor.id, QStringLiteral("preview")),
             QStringLiteral("preview transcript"));
}

} // namespace zel
