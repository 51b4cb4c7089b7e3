/*
 * Fetches a whole PDF into memory and shows it with a print button, or falls back to a NoPreview
 * page. The constructor puts up a loading page and starts load(), which hands the result to show()
 * or showNoPreview(); show() also falls back when the document cannot be used. m_view reads
 * m_document, which reads m_buffer, which reads m_bytes, so they are built from the bytes up.
 * setState() announces the outcome.
 */
#include "widgets/media_viewer/pdf_preview_screen.h"

#include "core/channel_call.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "widgets/media_viewer/no_preview.h"
#include "widgets/media_viewer/preview_download.h"
#include "zel_icon_assets.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace zel {

PdfPreviewScreen::PdfPreviewScreen(QString url, QString title, QWidget *parent)
    : ZelWidget(parent)
    , m_url(std::move(url))
    , m_title(std::move(title))
{
    setObjectName(QStringLiteral("PdfPreviewScreen"));
    m_stack = new QStackedLayout(this);
    // The first widget added to a QStackedLayout becomes current, so the loading page needs no
    // setCurrentWidget().
    m_stack->addWidget(new PreviewLoading(this));
    detached(load(QPointer<PdfPreviewScreen>(this), m_url), QStringLiteral("pdf_preview_load"));
}

PdfPreviewScreen::~PdfPreviewScreen()
{
    // The view reads the document, which reads the buffer: in that order.
    delete m_view;
    // The document has no parent, so nothing else deletes it. Left to Qt's child cleanup, the view
    // would go only after this body, outliving its document.
    delete m_document;
}

QStringList PdfPreviewScreen::pageFormats()
{
    return {QStringLiteral("A4"), QStringLiteral("Letter")};
}

// The screen may be deleted during the download, so the coroutine holds a QPointer and its own
// url, and checks `self` after the wait before touching the screen.
QCoro::Task<> PdfPreviewScreen::load(QPointer<PdfPreviewScreen> self, QString url)
{
    auto fetch = PreviewDownloader::fetch(url, PreviewDownloader::kPdfCapBytes);
    PreviewDownload download = co_await std::move(fetch);
    if (!self)
        co_return;
    if (!download.ok())
        self->showNoPreview();
    else
        self->show(std::move(download.body));
}

void PdfPreviewScreen::show(QByteArray bytes)
{
    // QBuffer works on this very array without a copy, so it must stay unchanged while the
    // document is in use.
    m_bytes = std::move(bytes);
    m_buffer = new QBuffer(&m_bytes, this);
    m_buffer->open(QIODevice::ReadOnly);
    m_document = new QPdfDocument(nullptr);
    m_document->load(m_buffer);
    // The status can be read at once because the whole file is already in the buffer. A document
    // that loads but has no pages is turned away too.
    if (m_document->status() != QPdfDocument::Status::Ready || m_document->pageCount() < 1) {
        delete m_document;
        m_document = nullptr;
        showNoPreview();
        return;
    }
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 64, 0, 0);
    column->setSpacing(8);
    m_print = new QPushButton(page);
    m_print->setFixedSize(44, 36);
    m_print->setObjectName(QStringLiteral("pdfPrint"));
    m_print->setIcon(QIcon(QPixmap::fromImage(ZelIconAssets::render(
        zelIconPath("files__printer.svg"), 20, Qt::white, devicePixelRatioF()))));
    connect(m_print, &QPushButton::clicked, this,
            [this] { detached(print(m_bytes, m_title), QStringLiteral("pdf_preview_print")); });
    column->addWidget(m_print, 0, Qt::AlignHCenter);
    m_view = new QPdfView(nullptr);
    m_view->setObjectName(QStringLiteral("pdfView"));
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_view->setDocument(m_document);
    column->addWidget(m_view, 1);
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    // Called again here because m_print did not exist before, and the button has no text to name
    // it.
    retranslate();
    setState(State::shown);
}

// Both arguments are taken by value and live in the coroutine's frame, so printing can go on after
// the screen is gone.
QCoro::Task<> PdfPreviewScreen::print(QByteArray bytes, QString title)
{
    engine::ValueList formats;
    for (const QString &f : pageFormats())
        formats.emplace_back(f);
    engine::ValueMap args;
    args.emplace_back(engine::Value("bytes"),
                      engine::Value(std::vector<uint8_t>(bytes.cbegin(), bytes.cend())));
    args.emplace_back(engine::Value("name"), engine::Value(title));
    args.emplace_back(engine::Value("pageFormats"), engine::Value(std::move(formats)));
    // A failed call ends in the log; the page and its state stay as they are.
    try {
        co_await invokeChannelMethod(QStringLiteral("zelvaro/printing"), QStringLiteral("printPdf"),
                                     engine::Value(std::move(args)));
    } catch (const std::exception &e) {
        Logger::named(QStringLiteral("MediaViewer"))
            .warning(QStringLiteral("Printing failed: ") + QString::fromUtf8(e.what()));
    }
}

void PdfPreviewScreen::showNoPreview()
{
    auto *page = new NoPreview(m_title, this);
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    setState(State::noPreview);
}

void PdfPreviewScreen::setState(State state)
{
    // The new state is stored before the signal, so a slot asking for it sees the new value, and
    // setting the same state twice tells nobody.
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void PdfPreviewScreen::retranslate()
{
    // The print button speaks with its printer glyph; the catalogue has no
    // label for it yet.
    if (m_print)
        m_print->setAccessibleName(m_title);
}

} // namespace zel
