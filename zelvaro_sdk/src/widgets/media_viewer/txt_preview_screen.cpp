/*
 * Downloads a text file, decodes it on a worker thread and shows it in a list view whose model
 * cuts long lines into rows. The constructor starts load(), which ends in showLines() or
 * showNoPreview(); both add a page to the stacked layout, make it current and then change the
 * state. The model keeps the file's lines whole and maps rows to slices of them, which
 * copySelection() uses to put copied lines together again. The view and the model exist only once
 * showLines() has run.
 */
#include "widgets/media_viewer/txt_preview_screen.h"

#include "utils/detached.h"
#include "widgets/media_viewer/no_preview.h"
#include "widgets/media_viewer/preview_download.h"

#include <QApplication>
#include <QClipboard>
#include <QCoro/QCoroFuture>
#include <QKeyEvent>
#include <QListView>
#include <QStackedLayout>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace zel {

TextLinesModel::TextLinesModel(QStringList lines, QObject *parent)
    : QAbstractListModel(parent)
    , m_lines(std::move(lines))
{
    // A lower bound: each line gives at least one row, and long lines give more.
    m_rows.reserve(size_t(m_lines.size()));
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString &line = m_lines.at(i);
        // The shown text leaves a Windows line end's return out.
        const qsizetype shown = line.endsWith(u'\r') ? line.size() - 1 : line.size();
        // The loop tests at its end so that an empty line still gets one row, of length 0. A line
        // of 1200 characters becomes rows of 512, 512 and 176, starting at 0, 512 and 1024.
        qsizetype start = 0;
        do {
            qsizetype length = std::min<qsizetype>(kRowChars, shown - start);
            // A character outside the basic plane stays whole on one row.
            if (start + length < shown && line.at(start + length).isLowSurrogate())
                --length;
            // If character 512 is the second half of a surrogate pair, this row has 511 characters
            // and the next one starts at 511 with the whole pair.
            m_rows.push_back(Row{i, start, length});
            start += length;
        } while (start < shown);
    }
}

// Counts rows, not lines of the file. A valid parent has no children, as the list is flat.
int TextLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TextLinesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    const Row &row = m_rows[size_t(index.row())];
    if (role == Qt::DisplayRole)
        return m_lines.at(row.line).mid(row.start, row.length);
    return {};
}

TxtPreviewScreen::TxtPreviewScreen(QString url, QString title, QWidget *parent)
    : ZelWidget(parent)
    , m_url(std::move(url))
    , m_title(std::move(title))
{
    setObjectName(QStringLiteral("TxtPreviewScreen"));
    // The stack has to exist before load() starts: the coroutine runs at once, and an address
    // refused without a transfer can reach showNoPreview() before this constructor returns.
    m_stack = new QStackedLayout(this);
    m_stack->addWidget(new PreviewLoading(this));
    // An empty URL starts no load; the loading page then stays until showLines() is called.
    if (!m_url.isEmpty())
        detached(load(QPointer<TxtPreviewScreen>(this), m_url), QStringLiteral("txt_preview_load"));
}

std::optional<QStringList> TxtPreviewScreen::parseLines(const QByteArray &body)
{
    // Stateless makes a multi-byte sequence cut off at the end of the body an error; otherwise the
    // decoder would keep it and wait for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The type must be spelled out: decode() returns a proxy that does its work when converted to
    // QString, and hasError() means something only after that.
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    // An empty body gives one empty line, and "a\n" gives "a" and an empty line.
    return text.split(u'\n');
}

// Static, with a guarded pointer, because the widget may be destroyed while the coroutine is
// suspended; self is checked again after each co_await.
QCoro::Task<> TxtPreviewScreen::load(QPointer<TxtPreviewScreen> self, QString url)
{
    auto fetch = PreviewDownloader::fetch(url, PreviewDownloader::kTextCapBytes);
    PreviewDownload download = co_await std::move(fetch);
    if (!self)
        co_return;
    if (!download.ok()) {
        self->showNoPreview();
        co_return;
    }
    // The worker gets the body itself and parseLines() touches no member, so the widget may go
    // while it runs.
    QFuture<std::optional<QStringList>> parsing =
        QtConcurrent::run(&TxtPreviewScreen::parseLines, std::move(download.body));
    std::optional<QStringList> lines = co_await parsing;
    if (!self)
        co_return;
    if (!lines) {
        self->showNoPreview();
        co_return;
    }
    self->showLines(std::move(*lines));
}

QStringList TxtPreviewScreen::lines() const
{
    return m_model ? m_model->lines() : QStringList();
}

void TxtPreviewScreen::showLines(QStringList lines)
{
    m_model = new TextLinesModel(std::move(lines), this);
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    // Below the gallery's buttons.
    column->setContentsMargins(16, 72, 16, 16);
    m_view = new QListView(page);
    column->addWidget(m_view);
    m_view->setObjectName(QStringLiteral("txtPreviewLines"));
    m_view->setModel(m_model);
    // Every line is one row of the same height: the view lays out only what shows.
    m_view->setUniformItemSizes(true);
    // Lays out 200 rows at a time and returns to the event loop in between, so a large file does
    // not block the window.
    m_view->setLayoutMode(QListView::Batched);
    m_view->setBatchSize(200);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setTextElideMode(Qt::ElideNone);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->installEventFilter(this);
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    // Theme calls made before m_view existed did nothing, so the style is applied here.
    applyTheme();
    setState(State::shown);
}

void TxtPreviewScreen::showNoPreview()
{
    auto *page = new NoPreview(m_title, this);
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    setState(State::noPreview);
}

void TxtPreviewScreen::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void TxtPreviewScreen::applyTheme()
{
    if (!m_view)
        return;
    // Light text straight on the viewer's black.
    m_view->setStyleSheet(QStringLiteral(
        "QListView { background: transparent; color: white; border: none; }"
        "QListView::item:selected { background: rgba(255,255,255,60); color: white; }"));
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setFont(zelText().bodyMedium.font());
}

bool TxtPreviewScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Takes the copy key before the view does; the view's own handling would copy just the current
    // row.
    if (watched == m_view && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        copySelection();
        return true;
    }
    return ZelWidget::eventFilter(watched, event);
}

void TxtPreviewScreen::copySelection()
{
    QModelIndexList rows = m_view->selectionModel()->selectedRows();
    // The selection model gives no order of rows to rely on; sorting puts them in file order.
    std::sort(rows.begin(), rows.end());
    // The rows of one line join again into the line.
    QString out;
    int previousLine = -1;
    for (const QModelIndex &i : rows) {
        const int line = m_model->lineOfRow(i.row());
        if (previousLine >= 0 && line != previousLine)
            out += u'\n';
        out += i.data(Qt::DisplayRole).toString();
        previousLine = line;
    }
    QGuiApplication::clipboard()->setText(out);
}

} // namespace zel
