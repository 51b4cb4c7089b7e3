#pragma once

#include "core/ui/file_picker_result.h"
#include "models/attachment.h"
#include "zel_widget.h"

#include <functional>

namespace zel {

// One page of the gallery: the viewer for the attachment's media kind (an
// image, a video or audio player, a PDF, a text reader, or the no-preview
// page for any other kind).
class FileViewer : public ZelWidget
{
    Q_OBJECT
public:
    FileViewer(Attachment attachment, std::function<void(bool)> onZoomChanged,
               QWidget *parent = nullptr);

    const Attachment &attachment() const { return m_attachment; }
    FilePickerType kind() const { return m_kind; }
    // The viewer shown (an ImagePreviewScreen, VideoPlayerWidget,
    // PdfPreviewScreen, TxtPreviewScreen or NoPreview).
    QWidget *viewer() const { return m_viewer; }

private:
    Attachment m_attachment;
    FilePickerType m_kind;
    QWidget *m_viewer;
};

} // namespace zel
