#pragma once

class QWidget;

namespace zel {

class ZelActor;

// Opens the stored transcript of the actor's meeting in a sheet over the
// context (no room: the preview and the return-to-call panel are outside the
// call), reported with the surface "preview".
void openPreviewTranscript(QWidget *context, const ZelActor &actor);

} // namespace zel
