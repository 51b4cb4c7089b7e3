/*
 * Splits an answer at its [md] tags and shows each part in its own widget, stacked in a column. A
 * Markdown part is read into a text document, where images are settled first and blocks styled
 * after; its widget lays the document out and paints code boxes, text and quote bars in that
 * order. Images load in the background, and when one arrives the widget drops its measured
 * heights. Height queries may leave a layout at another width, so painting sets the width again
 * first. Other parts go to a rich child or a linkified text.
 */
#include "screens/chat/ai/ai_markdown_text.h"

#include "screens/chat/ai/ai_markdown_image.h"
#include "screens/chat/messages/has_rich_formatting.h"
#include "screens/chat/messages/message_text.h"
#include "utils/detached.h"
#include "widgets/images/zel_image_cache.h"
#include "widgets/rich_text/details_content.h"
#include "widgets/rich_text/open_rich_text_link.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

namespace zel {

namespace {

constexpr int kSegmentGap = 8;
constexpr double kCodeRadius = 8;
constexpr int kCodePadding = 8;
constexpr int kQuoteBar = 3;
// Put in by setAnswer and taken out again by replaceImages. It is not a space to trimmed(), so
// left in place it would be shown instead of the host.
constexpr QChar kBlankAlt(0x200B);
// Shared by all blocks and raised once per real layout in layoutFor, not for heights answered from
// memory.
std::atomic<quint64> g_layouts{0};

// Either property is enough, so a code block without a fence mark is still recognised by its
// language property.
bool isCodeBlock(const QTextBlockFormat &f)
{
    return f.hasProperty(QTextFormat::BlockCodeFence) ||
           f.hasProperty(QTextFormat::BlockCodeLanguage);
}

// Depth makes no difference: a quote inside a quote has level 2 and still gets a single bar in
// paintEvent.
bool isQuote(const QTextBlockFormat &f)
{
    return f.hasProperty(QTextFormat::BlockQuoteLevel) &&
           f.intProperty(QTextFormat::BlockQuoteLevel) > 0;
}

QImage transparentPixel()
{
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(Qt::transparent);
    return pixel;
}

} // namespace

// ---- the document --------------------------------------------------------

AiMarkdownDocument::AiMarkdownDocument(QObject *parent)
    : QTextDocument(parent)
{
    // The edits made by replaceImages and styleBlocks would otherwise be recorded for undo.
    setUndoRedoEnabled(false);
}

void AiMarkdownDocument::setAnswer(const QString &markdown, const Style &style)
{
    // Emptied before reading because loadResource serves only the addresses that replaceImages
    // enters here for the present text.
    m_allowed.clear();
    setDefaultFont(style.body);
    // Qt's reader makes an image only from its alt text: an image without one
    // would vanish instead of showing its host. A zero-width alt keeps it.
    QString source = markdown;
    source.replace(QStringLiteral("![]("), QStringLiteral("![") + kBlankAlt + QStringLiteral("]("));
    // One edit block for reading and styling: the layout hears of the document once, at the
    // end, and no cursor works out its line position after each insertion.
    QTextCursor edit(this);
    edit.beginEditBlock();
    // Raw HTML never renders: with MarkdownNoHTML the reader keeps it as text.
    setMarkdown(source, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                        QTextDocument::MarkdownNoHTML));
    replaceImages(style);
    styleBlocks(style);
    edit.endEditBlock();
}

void AiMarkdownDocument::replaceImages(const Style &style)
{
    struct Found
    {
        int position;
        int length;
        QTextImageFormat format;
    };
    // Gathered before any edit, since replacing an image with text changes the very fragments the
    // iterators walk over.
    QList<Found> images;
    for (QTextBlock b = begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.isValid() && f.charFormat().isImageFormat())
                images.append({f.position(), f.length(), f.charFormat().toImageFormat()});
        }
    // From the end, so earlier positions stay right while text replaces images.
    std::reverse(images.begin(), images.end());
    // With images at positions 5 and 20, the one at 20 may become "[cat]", five characters in
    // place of one, while 5 still points at the first image.
    for (const Found &found : images) {
        QString alt = found.format.stringProperty(QTextFormat::ImageAltText);
        // With the zero-width character gone, an image that had no alt text reaches
        // aiMarkdownImage with an empty one and falls back to its host.
        alt.remove(kBlankAlt);
        const AiMarkdownImage image = aiMarkdownImage(found.format.name(), alt);
        QTextCursor cursor(this);
        cursor.setPosition(found.position);
        cursor.setPosition(found.position + found.length, QTextCursor::KeepAnchor);
        if (image.load) {
            QTextImageFormat format = found.format;
            // The name becomes the completed address, so that the later request to loadResource
            // carries the same URL as the entry in m_allowed.
            format.setName(image.address.toString());
            m_allowed.insert(image.address);
            cursor.setCharFormat(format);
        } else {
            // A fresh format, not a copy of the image's, keeps image properties off the text;
            // insertText removes the selected image itself.
            QTextCharFormat text;
            text.setFont(style.small);
            text.setForeground(style.muted);
            cursor.insertText(image.text, text);
        }
    }
}

void AiMarkdownDocument::styleBlocks(const Style &style)
{
    for (QTextBlock b = begin(); b.isValid(); b = b.next()) {
        const int level = b.blockFormat().headingLevel();
        // Ordinary blocks have level 0, and levels 4 to 6 keep the formatting the reader gave
        // them.
        if (level >= 1 && level <= 3) {
            QTextCursor cursor(b);
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            QTextCharFormat heading;
            heading.setFont(level == 1   ? style.h1
                            : level == 2 ? style.h2
                                         : style.h3,
                            QTextCharFormat::FontPropertiesAll);
            // Merging replaces the font but leaves other properties, such as a link's address, in
            // place. It runs before the fragments are read below, so they already carry the
            // heading font.
            cursor.mergeCharFormat(heading);
        }
        if (isCodeBlock(b.blockFormat())) {
            // Room inside the drawn box.
            QTextCursor cursor(b);
            // setBlockFormat replaces the whole format, so this starts from the block's own:
            // isCodeBlock must still find the code properties below and in paintEvent.
            QTextBlockFormat f = b.blockFormat();
            f.setLeftMargin(kCodePadding);
            f.setRightMargin(kCodePadding);
            cursor.setBlockFormat(f);
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid())
                continue;
            QTextCharFormat format = f.charFormat();
            // A linked piece of inline code passes both tests, so the changes collect in one
            // format that is written once.
            bool change = false;
            if (format.isAnchor()) {
                format.setForeground(style.link);
                format.setFontUnderline(false);
                change = true;
            }
            if (format.fontFixedPitch() && !format.isImageFormat()) {
                format.setFontFamilies({QStringLiteral("monospace")});
                // Only inline code gets a fill here; code blocks lie on the rounded box that
                // paintEvent draws, and a fill of their own would cover it.
                if (!isCodeBlock(b.blockFormat()))
                    format.setBackground(style.codeFill);
                change = true;
            }
            if (change) {
                QTextCursor cursor(this);
                cursor.setPosition(f.position());
                cursor.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
                cursor.setCharFormat(format);
            }
        }
    }
    // Tables: one-pixel borders in the border colour.
    const QList<QTextFrame *> frames = rootFrame()->childFrames();
    for (QTextFrame *frame : frames) {
        if (auto *table = qobject_cast<QTextTable *>(frame)) {
            QTextTableFormat f = table->format();
            f.setBorder(1);
            f.setBorderBrush(style.border);
            f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            // Neighbouring cells share one line; without this each would draw its own border
            // beside the next.
            f.setBorderCollapse(true);
            f.setCellPadding(4);
            table->setFormat(f);
        }
    }
}

QVariant AiMarkdownDocument::loadResource(int type, const QUrl &name)
{
    // A second gate behind replaceImages: other resource types and addresses it did not admit get
    // an empty result and start no load.
    if (type != QTextDocument::ImageResource || !m_allowed.contains(name))
        return QVariant();
    const ZelImageCache::Key key = ZelImageCache::keyOf(name.toString(), std::nullopt);
    if (const std::optional<QImage> image = ZelImageCache::instance().cached(key))
        return *image;
    // Until the image is added to the document, each layout or paint may ask for it again; this
    // set keeps that to one load per address.
    if (!m_requested.contains(name)) {
        m_requested.insert(name);
        // The document can be destroyed while the load is under way, so the coroutine holds a
        // guarded pointer and tests it after waiting.
        QPointer<AiMarkdownDocument> self(this);
        detached(
            [](QPointer<AiMarkdownDocument> self, QUrl name) -> QCoro::Task<> {
                auto load = ZelImageCache::instance().load(name.toString(), std::nullopt);
                const ZelImageLoad loaded = co_await std::move(load);
                // A failed image keeps its transparent pixel: it takes no space.
                if (!self || !loaded.ok())
                    co_return;
                self->addResource(QTextDocument::ImageResource, name, loaded.image);
                // The text was laid out around a one-pixel image, so it must be marked for a new
                // layout before the signal makes the widget measure again.
                self->markContentsDirty(0, self->characterCount());
                Q_EMIT self->imageArrived();
            }(self, name),
            QStringLiteral("ai_answer_image"));
    }
    return transparentPixel();
}

// ---- a Markdown segment --------------------------------------------------

AiMarkdownBlock::AiMarkdownBlock(QString markdown, QWidget *parent)
    : ZelWidget(parent)
    , m_markdown(std::move(markdown))
    , m_document(new AiMarkdownDocument(this))
{
    setObjectName(QStringLiteral("aiMarkdownBlock"));
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Qt's default margin would indent the text, while the code boxes and quote bars are drawn
    // from the widget's edge.
    m_document->setDocumentMargin(0);
    connect(m_document, &AiMarkdownDocument::imageArrived, this, [this] {
        // The width itself has not changed, so without this reset layoutFor would return early and
        // keep the old height.
        m_width = -1;
        m_heights.clear();
        updateGeometry();
        update();
    });
    // This first call also fills the document, which holds no text before it.
    applyTheme();
}

void AiMarkdownBlock::applyTheme()
{
    const ZelColors &c = zel();
    const ZelTextTheme &t = zelText();
    AiMarkdownDocument::Style style;
    style.link = c.primary.accent.q();
    style.border = c.border.q();
    style.codeFill = c.neutral.container.q();
    style.muted = c.textSecondary.q();
    style.text = c.textPrimary.q();
    style.body = t.bodyLarge.font();
    style.small = t.bodySmall.font();
    style.h1 = t.titleLarge.font();
    style.h2 = t.titleMedium.font();
    style.h3 = t.titleSmall.font();
    // Colours and fonts are stored in the document's formats, so new ones mean reading the
    // Markdown again from the start, and no measured height stays valid.
    m_document->setAnswer(m_markdown, style);
    m_width = -1;
    m_heights.clear();
    updateGeometry();
    update();
}

void AiMarkdownBlock::layoutFor(int width) const
{
    if (width == m_width)
        return;
    m_width = width;
    // Qt takes a text width of -1 as no limit at all, so widths below 1 are raised to 1.
    m_document->setTextWidth(std::max(1, width));
    // setTextWidth lays out lazily: the size asks for the layout now.
    const int height = int(std::ceil(m_document->size().height()));
    ++g_layouts;
    // Layouts ask for heights at more than one width (a hint before the geometry, the
    // geometry itself); each is remembered so that asking again lays nothing out.
    m_heights.prepend({width, height});
    if (m_heights.size() > kHeightsKept)
        m_heights.removeLast();
}

quint64 AiMarkdownBlock::layoutsMade()
{
    return g_layouts.load();
}

int AiMarkdownBlock::heightForWidth(int width) const
{
    // A remembered height is returned without touching the document. After layouts at 400 and then
    // 320, asking for 400 again leaves the document at 320, which is why paintEvent and anchorAt
    // call layoutFor themselves.
    for (const auto &[known, height] : m_heights)
        if (known == width)
            return height;
    layoutFor(width);
    return int(std::ceil(m_document->size().height()));
}

QSize AiMarkdownBlock::sizeHint() const
{
    // Before the widget has a width, 400 stands in, so that the hint still has a height that fits
    // its width.
    const int w = width() > 0 ? width() : 400;
    return {w, heightForWidth(w)};
}

void AiMarkdownBlock::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    layoutFor(width());
}

QString AiMarkdownBlock::anchorAt(const QPoint &point) const
{
    layoutFor(width());
    return m_document->documentLayout()->anchorAt(point);
}

void AiMarkdownBlock::paintEvent(QPaintEvent *)
{
    layoutFor(width());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ZelColors &c = zel();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QAbstractTextDocumentLayout *layout = m_document->documentLayout();
    // Code boxes under the text: one rounded box per run of code blocks.
    QRectF box;
    // Code blocks at 0 to 20 and 20 to 40 unite into 0 to 40, and the box is drawn from -4 to 44.
    // With no run open the rectangle is invalid and nothing is drawn.
    auto flushBox = [&] {
        if (box.isValid()) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.neutral.container.q());
            p.drawRoundedRect(box.adjusted(0, -4, 0, 4), kCodeRadius, kCodeRadius);
        }
        box = QRectF();
    };
    for (QTextBlock b = m_document->begin(); b.isValid(); b = b.next()) {
        const QRectF r = layout->blockBoundingRect(b);
        if (isCodeBlock(b.blockFormat())) {
            const QRectF line(0, r.top(), width(), r.height());
            box = box.isValid() ? box.united(line) : line;
        } else {
            flushBox();
        }
    }
    // Code at the very end has no following block to close its run.
    flushBox();
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    // Text without a foreground of its own takes this colour; links and image texts carry theirs
    // in the format.
    context.palette.setColor(QPalette::Text, c.textPrimary.q());
    layout->draw(&p, context);
    // Quote bars over it, at the start side.
    p.setPen(Qt::NoPen);
    p.setBrush(c.border.q());
    for (QTextBlock b = m_document->begin(); b.isValid(); b = b.next()) {
        if (!isQuote(b.blockFormat()))
            continue;
        const QRectF r = layout->blockBoundingRect(b);
        const double x = rtl ? width() - kQuoteBar : 0;
        p.drawRect(QRectF(x, r.top(), kQuoteBar, r.height()));
    }
}

void AiMarkdownBlock::mouseMoveEvent(QMouseEvent *event)
{
    setCursor(anchorAt(event->position().toPoint()).isEmpty() ? Qt::ArrowCursor
                                                              : Qt::PointingHandCursor);
    ZelWidget::mouseMoveEvent(event);
}

void AiMarkdownBlock::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QString anchor = anchorAt(event->position().toPoint());
        if (!anchor.isEmpty()) {
            aiOpenAnswerLink(anchor);
            event->accept();
            return;
        }
    }
    ZelWidget::mouseReleaseEvent(event);
}

// ---- a plain segment -----------------------------------------------------

AiPlainText::AiPlainText(QString text, QWidget *parent)
    : ZelWidget(parent)
    , m_text(std::move(text))
{
    setObjectName(QStringLiteral("aiPlainText"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The choice made here holds for the widget's life: either m_rich is set and the child does
    // the drawing, or m_plain is. Methods must test m_rich first, because m_plain stays null
    // beside it.
    if (hasRichFormatting(m_text)) {
        auto *rich = new DetailsContent(m_text, true, this);
        m_rich = rich;
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(rich);
    }
    applyTheme();
}

AiPlainText::~AiPlainText() = default;

void AiPlainText::applyTheme()
{
    if (m_rich)
        return;
    // Link colour, font and direction are passed in at construction, so a change of theme builds
    // the text anew from m_text.
    m_plain = std::make_unique<MessageText>(m_text, ZelLinkStyle{zel().primary.accent},
                                            zelText().bodyLarge.font(), layoutDirection());
    updateGeometry();
    update();
}

int AiPlainText::heightForWidth(int width) const
{
    if (m_rich)
        return m_rich->heightForWidth(width);
    m_plain->layoutFor(std::max(1, width));
    return m_plain->height();
}

QSize AiPlainText::sizeHint() const
{
    const int w = width() > 0 ? width() : 400;
    return {w, heightForWidth(w)};
}

void AiPlainText::paintEvent(QPaintEvent *)
{
    if (m_rich)
        return;
    QPainter p(this);
    p.setFont(zelText().bodyLarge.font());
    // A height query may have left the text laid out for some other width.
    m_plain->layoutFor(width());
    m_plain->paint(p, QPointF(0, 0), zel().textPrimary.q(), zel().primary.accent.q());
}

void AiPlainText::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_rich && event->button() == Qt::LeftButton) {
        if (const ZelLinkifiedText::Link *link = m_plain->linkAt(event->position())) {
            detached(openLinkifiedElement(link->element), QStringLiteral("ai_answer_text_link"));
            return;
        }
    }
    ZelWidget::mouseReleaseEvent(event);
}

// ---- the answer text -----------------------------------------------------

QList<AiSegment> AiMarkdownText::split(const QString &text)
{
    // The lazy match ends at the nearest closing tag, so two blocks do not run together, and it
    // crosses line breaks. An opening tag without its closing one does not match and stays in the
    // plain text.
    static const QRegularExpression block(QStringLiteral("\\[md\\]([\\s\\S]*?)\\[/md\\]"));
    QList<AiSegment> out;
    qsizetype from = 0;
    auto plain = [&out](const QString &part) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            out.append({false, trimmed});
    };
    auto it = block.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        plain(text.mid(from, m.capturedStart() - from));
        // "Hi [md]**a**[/md] bye" matches from 3 to 17 and gives "Hi", Markdown "**a**" and "bye".
        // Unlike a blank plain part, an empty Markdown block is kept as a segment.
        out.append({true, m.captured(1).trimmed()});
        from = m.capturedEnd();
    }
    // The rest after the last block, or the whole text when no block was found, since from is then
    // still 0.
    plain(text.mid(from));
    return out;
}

AiMarkdownText::AiMarkdownText(const QString &text, QWidget *parent)
    : ZelWidget(parent)
    , m_segments(split(text))
{
    setObjectName(QStringLiteral("aiMarkdownText"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSegmentGap);
    // The widgets are made without a parent; adding them to the column, which is installed on this
    // widget, makes them its children and so owned by it.
    for (const AiSegment &s : m_segments) {
        if (s.markdown)
            column->addWidget(new AiMarkdownBlock(s.text));
        else
            column->addWidget(new AiPlainText(s.text));
    }
}

} // namespace zel
