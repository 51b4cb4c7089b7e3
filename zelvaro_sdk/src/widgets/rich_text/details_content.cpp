/*
 * Turns BB code into HTML, loads it into a text document with a style sheet made from the theme,
 * and shows it in a read-only browser. rebuild() fills the document and then edits the result:
 * list starts, compact heading sizes and recognised links. Those links are kept in m_links, and
 * their anchors carry the index into it. A tap and the Enter key both end in openAnchor().
 * Painting puts code boxes under the text, and quote bars and list numbers over it.
 */
#include "widgets/rich_text/details_content.h"

#include "api/config.h"
#include "core/text/bb_code.h"
#include "models/attachment.h"
#include "utils/detached.h"
#include "widgets/dialogs/show_media_viewer.h"
#include "widgets/images/zel_image_cache.h"
#include "widgets/linkifiers/zel_linkify_text_span.h"
#include "widgets/rich_text/open_rich_text_link.h"
#include "widgets/rich_text/rich_text_document.h"
#include "zel_theme_context.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextList>

#include <stdexcept>

namespace zel {

namespace {

// linkifyRuns() writes anchors such as zel-link:0, where the number is the place in m_links;
// openAnchor() reads it back.
const QLatin1String kLinkScheme("zel-link:");

// Qt 6.4 reads no "start" of an ordered list. The view passes it through the
// list's number prefix (marker, number, marker) and paints the numbers itself.
const QChar kStartMarker(0x2063);
// An id in the range QTextFormat leaves to applications. The next id, one higher, keeps the
// original brush of a list item's marker.
constexpr int kListStartProperty = 0x100101;

// A tag with start 5 gets the number prefix marker, 5, marker, which survives setHtml() as part of
// the list's format and is read back by applyListStarts().
QString htmlForQt(const QString &html)
{
    if (!html.contains(QLatin1String("<ol start=\"")))
        return html;
    // At most 18 digits, so the number fits a qint64, whose largest value has 19. A longer one
    // does not match and its tag stays as it is.
    static const QRegularExpression start(QStringLiteral("<ol start=\"([0-9]{1,18})\">"));
    QString out = html;
    out.replace(start, QStringLiteral("<ol start=\"\\1\" style=\"-qt-list-number-prefix: '") +
                           kStartMarker + QStringLiteral("\\1") + kStartMarker +
                           QStringLiteral("';\">"));
    return out;
}

// Qt's rich-text CSS takes whole pixels only: "12.6px" is dropped silently.
QString px(qreal value)
{
    // With a base of 14, code text at 14 * 0.9 = 12.6 becomes 13px.
    return QString::number(qRound(value)) + QLatin1String("px");
}

// linkifyRuns() leaves out the runs this accepts, so an address inside code stays plain text. The
// family names are checked as well because a code format need not carry the fixed-pitch flag.
bool isCodeFormat(const QTextCharFormat &format)
{
    if (format.fontFixedPitch())
        return true;
    const QStringList families = format.fontFamilies().toStringList();
    for (const QString &family : families) {
        const QString f = family.toLower();
        if (f.contains(QLatin1String("courier")) || f.contains(QLatin1String("monospace")))
            return true;
    }
    return false;
}

} // namespace

QString cssColorText(const QColor &color)
{
    // HexRgb writes #rrggbb, so an alpha value is dropped.
    return color.name(QColor::HexRgb).toLower();
}

// The margins of pre and blockquote belong together with the offsets in paintDecorations(): the
// quote's 15 px are the 3 px bar plus 12 px of padding. A change on one side needs the same change
// on the other.
QString detailsStyleSheet(const DetailsStyle &s, bool compact)
{
    const QString link = cssColorText(s.link);
    const QString codeBack = cssColorText(s.codeBack);
    const QString outline = cssColorText(s.outline);
    const QString secondary = cssColorText(s.secondary);
    QString css;
    css += QLatin1String("a { color: ") + link + QLatin1String("; text-decoration: none; }\n");
    css += QLatin1String("code { background-color: ") + codeBack + QLatin1String("; font-size: ") +
           px(s.basePx * 0.9) + QLatin1String("; }\n");
    // Code inside pre takes the block's look only.
    css += QLatin1String("pre code { background-color: ") + codeBack +
           QLatin1String("; font-size: ") + px(s.basePx * 0.9) + QLatin1String("; }\n");
    // The box (background and 8 px / 12 px padding) is drawn by the view in
    // the room these margins leave.
    css += QLatin1String("pre { background-color: ") + codeBack + QLatin1String("; font-size: ") +
           px(s.basePx * 0.9) +
           QLatin1String("; margin-top: 12px; margin-bottom: 12px; margin-left: 12px; "
                         "margin-right: 12px; }\n");
    // The 3 px bar is drawn by the view; 12 px of padding after it.
    css += QLatin1String("blockquote { margin-top: 4px; margin-bottom: 4px; margin-left: 15px; "
                         "margin-right: 0px; color: ") +
           secondary + QLatin1String("; }\n");
    if (compact) {
        // With a base of 14 the headings come to 18.2, 16.8, 15.4 and 14, written as 18, 17, 15
        // and 14 px; h5 and h6 are 14 as well. The sizes take effect only after
        // applyHeadingSizes().
        const qreal sizes[] = {1.3, 1.2, 1.1, 1.0, 1.0, 1.0};
        for (int i = 0; i < 6; ++i)
            css += QLatin1String("h") + QString::number(i + 1) +
                   QLatin1String(" { margin-top: 6px; margin-bottom: 2px; margin-left: 0px; "
                                 "margin-right: 0px; font-size: ") +
                   px(s.basePx * sizes[i]) + QLatin1String("; }\n");
    } else {
        css += QLatin1String("h1, h2, h3, h4, h5, h6 { margin-top: 12px; margin-bottom: 4px; "
                             "margin-left: 0px; margin-right: 0px; }\n");
    }
    css += QLatin1String("ul, ol { margin-top: 4px; margin-bottom: 4px; }\n");
    css += QLatin1String("hr { margin-top: 8px; margin-bottom: 8px; }\n");
    css += QLatin1String("th, td { border: 1px solid ") + outline +
           QLatin1String("; padding: 4px 8px; }\n");
    css += QLatin1String("table { border-collapse: collapse; }\n");
    css += QLatin1String(".code-lang { color: ") + secondary + QLatin1String("; font-size: ") +
           px(s.basePx * 0.8) + QLatin1String("; }\n");
    css += QLatin1String(".chip { color: ") + link + QLatin1String("; }\n");
    return css;
}

DetailsContent::DetailsContent(QString text, bool compact, QWidget *parent)
    : QTextBrowser(parent)
    , m_text(std::move(text))
    , m_compact(compact)
    , m_document(new RichTextDocument(this))
{
    setDocument(m_document);
    // The browser must not follow links itself, as that would load the target in place of the
    // content; openAnchor() handles them.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    // Links are reached with Tab and opened with Enter; a tapped link is
    // unselected again so that it keeps no focus frame (taps are handled
    // here, not by the browser).
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                            Qt::LinksAccessibleByKeyboard);
    setFrameShape(QFrame::NoFrame);
    // The application's style sheet dresses every text edit as an input field
    // (fill, padding, a focus border); rendered markup is plain content.
    setStyleSheet(QStringLiteral("QTextBrowser, QTextBrowser:hover, QTextBrowser:focus {"
                                 " background: transparent; border: none; padding: 0px; }"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Kept heights belong to one state of the text, so an edit of the document drops them.
    connect(m_document, &QTextDocument::contentsChange, this, [this] { m_heights.clear(); });
    // An image that arrives later can change the height of the text without a call to rebuild(),
    // so the parent layout has to ask for the size again.
    connect(m_document, &RichTextDocument::imageLoaded, this, [this] {
        m_heights.clear();
        updateGeometry();
        viewport()->update();
    });
    rebuild();
}

void DetailsContent::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    rebuild();
}

void DetailsContent::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    rebuild();
}

DetailsStyle DetailsContent::currentStyle() const
{
    const ZelColors &c = ZelThemeContext::zel(this);
    DetailsStyle s;
    s.link = c.palette(1).accent;
    s.codeBack = c.surfaceSubtle;
    s.outline = c.border;
    s.secondary = c.textSecondary;
    // QFontInfo also gives a pixel size for a font set in points, where QFont::pixelSize() is -1.
    // If it reports none, 14 is the base.
    const QFontInfo info(font());
    s.basePx = info.pixelSize() > 0 ? info.pixelSize() : 14;
    return s;
}

void DetailsContent::rebuild()
{
    const DetailsStyle style = currentStyle();
    const QColor textColor = ZelThemeContext::zel(this).textPrimary;
    QString css = detailsStyleSheet(style, m_compact);
    QString html = descriptionBbCodeToHtml(m_text);
    // Polishing sends a font change with the same font; the text is only
    // read and laid out again when something it is built from changed.
    BuiltFrom from{html, css, font(), textColor, m_compact};
    if (m_builtFrom && *m_builtFrom == from)
        return;
    // Recorded before the changes below, so a rebuild() that they might set off with the same
    // input stops at the check above.
    m_builtFrom = std::move(from);
    QPalette pal = palette();
    pal.setColor(QPalette::Text, textColor);
    pal.setColor(QPalette::Link, style.link);
    setPalette(pal);
    m_css = std::move(css);
    m_html = std::move(html);
    m_heights.clear();
    m_document->setGlyphColor(style.link);
    m_document->setDefaultFont(font());
    m_document->setDevicePixelRatio(devicePixelRatioF());
    // The default style sheet applies only to HTML loaded after it is set, so it has to come
    // before setHtml().
    m_document->setDefaultStyleSheet(m_css);
    m_document->setHtml(htmlForQt(m_html));
    // These steps edit what setHtml() has just produced. The links come last because they copy the
    // format of the run they replace, which must have its final heading size by then.
    applyListStarts();
    if (m_compact)
        applyHeadingSizes();
    // Emptied together with the old anchors, so that the indexes start at 0 again.
    m_links.clear();
    linkifyRuns(style.link);
    updateGeometry();
    viewport()->update();
}

// Qt gives headings a relative size step (h1 twice the base) that wins over
// any font-size of the style sheet; the compact sizes only hold once the step
// is gone. Sizes set inside a heading stay.
void DetailsContent::applyHeadingSizes()
{
    // The fragments are collected first and changed afterwards, because a format change during the
    // walk would alter the fragments the iterator runs over.
    QList<std::pair<QTextFragment, QTextCharFormat>> stepped;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() <= 0)
            continue;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QTextCharFormat format = it.fragment().charFormat();
            if (!format.hasProperty(QTextFormat::FontSizeAdjustment))
                continue;
            format.clearProperty(QTextFormat::FontSizeAdjustment);
            stepped.append({it.fragment(), format});
        }
    }
    QTextCursor cursor(m_document);
    for (const auto &[fragment, format] : stepped) {
        cursor.setPosition(fragment.position());
        cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        // setCharFormat() replaces the whole format, so the stored copy holds everything the
        // fragment had except the size step.
        cursor.setCharFormat(format);
    }
}

// Lists whose prefix carries a start number keep it as a property, draw no
// numbers of their own and get theirs from paintListNumbers.
void DetailsContent::applyListStarts()
{
    // The items of a list are separate blocks that share one QTextList; the set keeps a list from
    // being handled once per item.
    QSet<QTextList *> seen;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        QTextList *list = block.textList();
        if (!list || seen.contains(list))
            continue;
        seen.insert(list);
        QTextListFormat format = list->format();
        const QString prefix = format.numberPrefix();
        // Less than marker, one character, marker cannot carry a number. Lists with any other
        // prefix are left alone.
        if (prefix.size() < 3 || prefix.front() != kStartMarker || prefix.back() != kStartMarker)
            continue;
        bool ok = false;
        // For marker, 12, marker the size is 4, so mid(1, 2) yields 12.
        const qint64 start = prefix.mid(1, prefix.size() - 2).toLongLong(&ok);
        // Cleared even when the number cannot be read, so that the markers do not appear in front
        // of the items.
        format.setNumberPrefix(QString());
        if (ok)
            format.setProperty(kListStartProperty, start);
        list->setFormat(format);
        if (!ok)
            continue;
        // Qt still lays the list out and draws its own numbers, in the colour
        // of each item's block format: made transparent, they leave the room.
        for (int i = 0; i < list->count(); ++i) {
            const QTextBlock item = list->item(i);
            QTextCharFormat marker = item.charFormat();
            // Keeps the item's own colour for paintListNumbers(), since the foreground is about to
            // become transparent.
            marker.setProperty(kListStartProperty + 1, marker.foreground());
            marker.setForeground(Qt::transparent);
            QTextCursor cursor(item);
            // Changes the block's own format only; the text of the item has its formats in its
            // fragments and keeps its colour.
            cursor.setBlockCharFormat(marker);
        }
    }
}

void DetailsContent::paintListNumbers(QPainter &painter)
{
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        QTextList *list = block.textList();
        // A block without a laid-out line has no position to align a number to, and lineAt(0)
        // below needs one.
        if (!list || !list->format().hasProperty(kListStartProperty) || !block.layout() ||
            block.layout()->lineCount() == 0)
            continue;
        const QTextListFormat format = list->format();
        // itemNumber() counts from 0: in a list that starts at 5, the third item gets 5 + 2 = 7.
        const qint64 number =
            format.property(kListStartProperty).toLongLong() + list->itemNumber(block);
        // numberSuffix() is an empty string when none was set, so the property is checked to tell
        // that case from a suffix that was set empty.
        const QString suffix = format.hasProperty(QTextFormat::ListNumberSuffix)
                                   ? format.numberSuffix()
                                   : QStringLiteral(".");
        const QString text = QString::number(number) + suffix;
        // Where and as Qt draws the numbers of a list: right-aligned one blank
        // before the first line, in the block's font.
        const QTextCharFormat marker = block.charFormat();
        const QFont font = marker.font().resolve(m_document->defaultFont());
        const QFontMetricsF metrics(font);
        const QTextLine line = block.layout()->lineAt(0);
        const QPointF at = block.layout()->position() + line.position();
        const qreal width = metrics.horizontalAdvance(text);
        const qreal blank = metrics.horizontalAdvance(QLatin1Char(' '));
        // For a first line at x = 40, a blank of 4 and a number 12 wide, the number starts at 40 -
        // 4 - 12 = 24. In right-to-left text it follows the line's right end by one blank.
        const qreal x = block.textDirection() == Qt::RightToLeft ? at.x() + line.width() + blank
                                                                 : at.x() - blank - width;
        const QBrush original = marker.property(kListStartProperty + 1).value<QBrush>();
        painter.setFont(font);
        // No brush means the item had no colour of its own, so the view's text colour is used. The
        // current foreground is of no use here, as applyListStarts() made it transparent.
        painter.setPen(original.style() == Qt::NoBrush ? palette().color(QPalette::Text)
                                                       : original.color());
        painter.drawText(QRectF(x, at.y(), width, metrics.height()),
                         Qt::AlignLeft | Qt::TextDontClip, text);
    }
}

// Every text run outside code and links becomes the linkifier's text: links
// get the link colour and an anchor of their own, mentions their glyph.
void DetailsContent::linkifyRuns(const QColor &linkColor)
{
    // A copy of what the second pass needs, taken before any text is replaced, since the edits
    // would change the fragments under the iterator.
    struct Run
    {
        int position;
        int length;
        QTextCharFormat format;
        QString text;
    };
    QList<Run> runs;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().nonBreakableLines())
            continue; // pre-formatted text
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            // Existing links keep their targets, and images and code are not searched for links.
            if (format.isAnchor() || format.isImageFormat() || isCodeFormat(format))
                continue;
            const QString text = fragment.text();
            if (text.isEmpty())
                continue;
            runs.append({fragment.position(), fragment.length(), format, text});
        }
    }
    const ZelLinkStyle style{linkColor};
    // From the end, so earlier positions stay valid.
    for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
        const ZelLinkifiedText linked = zelLinkifyTextSpan(run->text, style);
        // A run without links is not touched, so its fragment and format stay as loaded.
        if (linked.links.isEmpty())
            continue;
        QTextCursor cursor(m_document);
        cursor.setPosition(run->position);
        cursor.setPosition(run->position + run->length, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        // Counts how much of linked.text has been written. With 10 characters and a link at 4 of
        // length 3, plainUpTo(4) writes 0 to 3, the link writes 4 to 6, and the last call writes 7
        // to 9.
        qsizetype at = 0;
        auto plainUpTo = [&](qsizetype end) {
            if (end > at)
                cursor.insertText(linked.text.mid(at, end - at), run->format);
            at = std::max(at, end);
        };
        qsizetype glyph = 0;
        for (const ZelLinkifiedText::Link &l : linked.links) {
            // Glyphs and links are walked forward side by side, which relies on both being in
            // order of position. A glyph in front of a link goes in before the link's text.
            while (glyph < linked.glyphs.size() && linked.glyphs[glyph].position < l.start) {
                const auto &slot = linked.glyphs[glyph++];
                plainUpTo(slot.position);
                QTextImageFormat image;
                image.setName(
                    RichTextDocument::glyphUrl(slot.glyph == ZelLinkifiedText::Glyph::profile
                                                   ? QStringLiteral("profile")
                                                   : QStringLiteral("calendar"))
                        .toString());
                image.setWidth(kGlyphAdvancePx);
                image.setHeight(kGlyphSizePx);
                image.setVerticalAlignment(QTextCharFormat::AlignMiddle);
                cursor.insertImage(image);
                // The image takes the place of one character of linked.text, which is skipped
                // here.
                at = slot.position + 1;
            }
            plainUpTo(l.start);
            // Starts from the run's format, so a link inside bold or italic text keeps that look.
            QTextCharFormat format = run->format;
            format.setForeground(linkColor);
            format.setFontUnderline(false);
            format.setAnchor(true);
            // The index is the size before the append below, so the element lands exactly there.
            // Since the runs are handled from the end, the last run holds the lowest numbers.
            format.setAnchorHref(kLinkScheme + QString::number(m_links.size()));
            format.setProperty(kLinkKindProperty, int(l.element.kind));
            m_links.append(l.element);
            cursor.insertText(linked.text.mid(l.start, l.length), format);
            at = l.start + l.length;
        }
        plainUpTo(linked.text.size());
    }
}

QString DetailsContent::anchorAtPoint(const QPoint &viewportPos) const
{
    return anchorAt(viewportPos);
}

QString DetailsContent::imageAt(const QPoint &viewportPos) const
{
    // The hit test wants document coordinates, so the scroll offsets are added to the viewport
    // position.
    const QPointF docPos =
        viewportPos + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int hit = m_document->documentLayout()->hitTest(docPos, Qt::ExactHit);
    if (hit < 0)
        return {};
    // A cursor reports the format of the character before it: an image at position 5 is seen from
    // cursor position 6. The hit itself is tried next, for a hit that already lies behind the
    // image.
    for (int position : {hit + 1, hit}) {
        QTextCursor cursor(m_document);
        // The count includes the final paragraph separator, so count - 1 is the last valid cursor
        // position.
        cursor.setPosition(std::min(position, m_document->characterCount() - 1));
        const QTextCharFormat format = cursor.charFormat();
        if (format.isImageFormat()) {
            const QString name = format.toImageFormat().name();
            // The small pictures that linkifyRuns() inserts next to mentions are not images of the
            // content and do not count as a hit.
            if (!name.startsWith(QLatin1String(RichTextDocument::kGlyphScheme)))
                return name;
        }
    }
    return {};
}

void DetailsContent::mousePressEvent(QMouseEvent *event)
{
    m_pressPos = event->position().toPoint();
    m_pressed = true;
    QTextBrowser::mousePressEvent(event);
}

void DetailsContent::mouseReleaseEvent(QMouseEvent *event)
{
    // The browser goes first, so that the selection it makes on a link is already there when it is
    // cleared below.
    QTextBrowser::mouseReleaseEvent(event);
    const QPoint pos = event->position().toPoint();
    // Horizontal and vertical movement are added up: (3, 2) is 5 and still a tap, (3, 3) is 6 and
    // a drag. Selecting text by dragging therefore opens nothing.
    const bool tap =
        m_pressed && event->button() == Qt::LeftButton && (pos - m_pressPos).manhattanLength() < 6;
    m_pressed = false;
    if (!tap)
        return;
    const QString anchor = anchorAt(pos);
    if (!anchor.isEmpty()) {
        // The browser selects a tapped link and frames it as focused.
        QTextCursor cursor = textCursor();
        cursor.clearSelection();
        setTextCursor(cursor);
    }
    if (!anchor.isEmpty()) {
        openAnchor(anchor);
        return;
    }
    const QString image = imageAt(pos);
    // The viewer opens only when the document holds a non-null picture and reports it as loaded;
    // before that a tap on the image does nothing.
    if (!image.isEmpty() &&
        !m_document->resource(QTextDocument::ImageResource, QUrl(image)).value<QImage>().isNull() &&
        m_document->hasLoaded(QUrl(image).toString()))
        showMediaViewer(this, {Attachment::imageByUrl(image)});
}

void DetailsContent::openAnchor(const QString &anchor)
{
    if (anchor.startsWith(kLinkScheme)) {
        bool ok = false;
        const int index = anchor.mid(kLinkScheme.size()).toInt(&ok);
        // An href whose rest is not a number, or whose number lies outside m_links, opens nothing
        // and does not go on to openRichTextLink() either.
        if (ok && index >= 0 && index < m_links.size())
            detached(openLinkifiedElement(m_links[index]), QStringLiteral("rich_text_link"));
        return;
    }
    detached(openRichTextLink(anchor), QStringLiteral("rich_text_link"));
}

QString DetailsContent::focusedAnchor() const
{
    const QTextCursor selection = textCursor();
    if (!selection.hasSelection())
        return {};
    QTextCursor inside(m_document);
    // One past the start, because the cursor reports the character before it: for a selection from
    // 10 to 15, position 11 reads the character at 10.
    inside.setPosition(selection.selectionStart() + 1);
    const QTextCharFormat format = inside.charFormat();
    return format.isAnchor() ? format.anchorHref() : QString();
}

// Tab moves the selection from link to link (the browser's own keyboard
// access); Enter opens the selected one as a tap does.
void DetailsContent::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const QString anchor = focusedAnchor();
        // Without a selected link the key goes on to the browser.
        if (!anchor.isEmpty()) {
            event->accept();
            openAnchor(anchor);
            return;
        }
    }
    QTextBrowser::keyPressEvent(event);
}

bool DetailsContent::event(QEvent *event)
{
    // Theme and font feed the style sheet. When neither has really changed, rebuild() returns
    // early, so repeated events cost little.
    if (event->type() == ZelThemeScope::changeEventType() || event->type() == QEvent::FontChange)
        rebuild();
    return QTextBrowser::event(event);
}

void DetailsContent::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    // The height depends on the width, so the parent layout has to ask heightForWidth() again.
    updateGeometry();
}

// Every layout of the text shapes it anew, and a box layout asks the same
// widths many times while it settles: heights are kept per width until the
// content changes, and the document's own width is measured on the document.
int DetailsContent::heightForWidth(int width) const
{
    for (const auto &[w, h] : m_heights) {
        if (w == width)
            return h + 2 * frameWidth();
    }
    int height = 0;
    // The shown document is already laid out at this width and can be measured as it is.
    if (m_document->textWidth() == qreal(width)) {
        height = int(std::ceil(m_document->size().height()));
    } else {
        // Another width is tried on a copy, because setting it on the shown document would lay out
        // the visible text anew.
        QTextDocument *copy = m_document->clone();
        copy->setTextWidth(width);
        height = int(std::ceil(copy->size().height()));
        delete copy;
    }
    // The oldest entry makes room, so the list does not grow beyond kKeptHeights.
    if (m_heights.size() >= kKeptHeights)
        m_heights.removeFirst();
    // Stored without the frame; both return paths add it.
    m_heights.append({width, height});
    return height + 2 * frameWidth();
}

QSize DetailsContent::sizeHint() const
{
    // Short or empty text still asks for at least 200 by 24 px.
    const int width = std::max(200, int(std::ceil(m_document->idealWidth())));
    return {width, std::max(24, int(std::ceil(m_document->size().height())))};
}

// Runs twice per paint: with bars false it fills the code boxes before the text is drawn, with
// bars true it draws the quote bars afterwards.
void DetailsContent::paintDecorations(QPainter &painter, bool bars)
{
    const DetailsStyle style = currentStyle();
    QAbstractTextDocumentLayout *layout = m_document->documentLayout();
    const qreal margin = m_document->documentMargin();
    // The text width is -1 while none is set; the viewport's width stands in then.
    const qreal right = m_document->textWidth() > 0 ? m_document->textWidth() - margin
                                                    : viewport()->width() - margin;
    // The lines of a code passage are separate blocks. Their rectangles are united and filled in
    // one go at the next other block, so the box has no gaps: a passage at 100 with height 40 is
    // filled from 92 with height 56.
    QRectF code;
    auto flushCode = [&] {
        if (!code.isNull() && !bars)
            painter.fillRect(QRectF(margin, code.top() - 8, right - margin, code.height() + 16),
                             style.codeBack);
        code = QRectF();
    };
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        const QRectF rect = layout->blockBoundingRect(block);
        const QTextBlockFormat format = block.blockFormat();
        if (format.nonBreakableLines())
            code = code.isNull() ? rect : code.united(rect);
        else
            flushCode();
        // The bar sits in the quote's left margin, 12 px before its text.
        if (bars && format.property(QTextFormat::BlockQuoteLevel).toInt() > 0)
            painter.fillRect(
                QRectF(rect.left() + format.leftMargin() - 15, rect.top(), 3, rect.height()),
                style.outline);
    }
    // A code passage at the very end has no later block that would fill its box.
    flushCode();
}

void DetailsContent::paintEvent(QPaintEvent *event)
{
    // The decorations are placed in document coordinates, so the painters are shifted by the
    // scroll position.
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    {
        // The braces end this painter before the browser opens its own, since a widget can have
        // only one active painter at a time.
        QPainter painter(viewport());
        painter.translate(offset);
        paintDecorations(painter, false);
    }
    QTextBrowser::paintEvent(event);
    // The quote bars go over what the document drew, which may fill its frame.
    QPainter painter(viewport());
    painter.translate(offset);
    paintDecorations(painter, true);
    paintListNumbers(painter);
}

} // namespace zel
