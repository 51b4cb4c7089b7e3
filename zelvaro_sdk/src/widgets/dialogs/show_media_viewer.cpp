/*
 * Opens a gallery page as a child of the context's top-level window.
 */
#include "widgets/dialogs/show_media_viewer.h"

#include "widgets/media_viewer/gallery_viewer.h"

#include <QWidget>

namespace zel {

GalleryViewerPage *showMediaViewer(QWidget *context, QList<Attachment> attachments,
                                   int initialIndex)
{
    if (!context || attachments.isEmpty())
        return nullptr;
    // The list is not empty here, so the range is valid: for three files, 7 becomes 2.
    initialIndex = std::clamp(initialIndex, 0, int(attachments.size() - 1));
    return new GalleryViewerPage(std::move(attachments), initialIndex, context->window());
}

} // namespace zel
