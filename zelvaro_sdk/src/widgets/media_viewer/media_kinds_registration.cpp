// Registers the PDF and media viewers with the media viewer as the code that
// holds them is loaded: when the viewers' library is opened, or at the start
// of a program linked with them.
#include "widgets/media_viewer/media_kinds.h"
#include "widgets/media_viewer/pdf_preview_screen.h"
#include "widgets/media_viewer/video_player_widget.h"

namespace {

QWidget *createPdf(const QString &url, const QString &title, QWidget *parent)
{
    return new zel::PdfPreviewScreen(url, title, parent);
}

QWidget *createPlayer(const QString &url, const QString &title, QWidget *parent)
{
    return new zel::VideoPlayerWidget(url, title, parent);
}

const bool kRegistered = [] {
    zel::MediaKinds::registerViewers(&createPdf, &createPlayer);
    return true;
}();

} // namespace
