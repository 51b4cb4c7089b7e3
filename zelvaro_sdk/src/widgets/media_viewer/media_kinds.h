#pragma once

#include <QString>

class QWidget;

namespace zel {

// The viewers of the heavy media kinds, PDF and video or audio, with the PDF
// and multimedia modules they need. The client's library holds none of them:
// they live in a library of their own (media_viewer_kinds, next to the
// client's library) that the first viewer of such a kind opens. A program
// built with the viewers in it registers them at its start instead.
class MediaKinds
{
public:
    using Factory = QWidget *(*)(const QString &url, const QString &title, QWidget *parent);

    // A PdfPreviewScreen or a VideoPlayerWidget; null when the viewers'
    // library cannot be opened (the reason is logged).
    static QWidget *createPdf(const QString &url, const QString &title, QWidget *parent);
    static QWidget *createPlayer(const QString &url, const QString &title, QWidget *parent);

    // Called by the viewers' library as it is opened.
    static void registerViewers(Factory pdf, Factory player);
    static bool isRegistered();

private:
    static bool ensureRegistered();
};

} // namespace zel
