/*
 * Shows one attachment by choosing a viewer widget from the kind its type maps to and filling
 * itself with that widget. NoPreview stands in when the kind is undefined or no player or PDF
 * widget could be created.
 */
#include "widgets/media_viewer/file_viewer.h"

#include "widgets/media_viewer/image_preview_screen.h"
#include "widgets/media_viewer/media_kinds.h"
#include "widgets/media_viewer/no_preview.h"
#include "widgets/media_viewer/txt_preview_screen.h"

#include <QVBoxLayout>

namespace zel {

namespace {
// Only the image viewer receives onZoom; for other kinds the callback is dropped and never called.
QWidget *viewerFor(const Attachment &a, FilePickerType kind, std::function<void(bool)> onZoom,
                   QWidget *parent)
{
    switch (kind) {
    case FilePickerType::image:
        return new ImagePreviewScreen(a.url(), std::move(onZoom), parent);
    case FilePickerType::video:
    case FilePickerType::audio:
        if (QWidget *player = MediaKinds::createPlayer(a.url(), a.title, parent))
            return player;
        // A null player leaves the switch and reaches the NoPreview fallback below.
        break;
    case FilePickerType::pdf:
        if (QWidget *pdf = MediaKinds::createPdf(a.url(), a.title, parent))
            return pdf;
        break;
    case FilePickerType::text:
        return new TxtPreviewScreen(a.url(), a.title, parent);
    case FilePickerType::undefined:
        break;
    }
    return new NoPreview(a.title, parent);
}
} // namespace

// The kind is read from m_attachment because the parameter has been moved from by then; this needs
// m_attachment declared before m_kind, as members initialise in declaration order.
FileViewer::FileViewer(Attachment attachment, std::function<void(bool)> onZoomChanged,
                       QWidget *parent)
    : ZelWidget(parent)
    , m_attachment(std::move(attachment))
    , m_kind(mimeTypeToType(m_attachment.type))
{
    setObjectName(QStringLiteral("FileViewer"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_viewer = viewerFor(m_attachment, m_kind, std::move(onZoomChanged), this);
    layout->addWidget(m_viewer);
}

} // namespace zel
