#pragma once

#include "models/attachment.h"

#include <QList>

class QWidget;

namespace zel {

class GalleryViewerPage;

// Shows attachments full-window over the context's window, one page each,
// starting at initialIndex (kept within the list): the media viewer. Returns
// the page (none for an empty list or no context); it removes itself when
// closed.
GalleryViewerPage *showMediaViewer(QWidget *context, QList<Attachment> attachments,
                                   int initialIndex = 0);

} // namespace zel
