/*
 * Turns a message description into linkified spans, breaks them into lines for a given width, then
 * paints them and answers where links are. The constructor fixes the text, direction and formats;
 * layoutFor must run before painting or hit testing, which otherwise draw or find nothing.
 * Painting, linkAt and the rectangle queries share one horizontal shift for right-to-left text, so
 * what is drawn and what is tapped agree only while they all compute it alike.
 */
#include "message_text.h"

#include "widgets/zel_icon_assets.h"
#include "zel_l10n.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextCharFormat>

#include <atomic>
#include <cmath>

namespace zel {

namespace {
std::atomic<quint64> g_layouts{0};

QString glyphPath(ZelLinkifiedText::Glyph glyph)
{
    return glyph == ZelLinkifiedText::Glyph::profile ? zelIconPath("communication__profile.svg")
                                                     : zelIconPath("general__calendar_1.svg");
}
} // namespace

// Trimming comes before the replacement, so a "[br]" at either end survives as an empty line.
QString messagePlainSource(const QString &description)
{
    QString text = description.trimmed();
    text.replace(QLatin1String("[br]"), QLatin1String("\n"), Qt::CaseInsensitive);
    return text;
}

// The direction is read from m_spans, so that member has to stay declared before m_direction. Text
// with no direction of its own takes the surrounding one. Line breaks are swapped one character
// for one, which keeps the positions of links and glyph slots valid.
MessageText::MessageText(const QString &description, const ZelLinkStyle &style, QFont font,
                         Qt::LayoutDirection surrounding)
    : m_spans(zelLinkifyTextSpan(messagePlainSource(description), style))
    , m_direction(ZelL10n::contentDirection(m_spans.text).value_or(surrounding))
    , m_font(std::move(font))
{
    // QTextLayout breaks lines at U+2028; a plain "\n" would be drawn as a box.
    m_spans.text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // Each glyph slot is one no-break space that must take the glyph's room.
    const qreal space = QFontMetricsF(m_font).horizontalAdvance(QChar(0x00A0));
    for (const ZelLinkifiedText::GlyphSlot &slot : std::as_const(m_spans.glyphs)) {
        QTextCharFormat room;
        room.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        // Letter spacing widens the single space to the glyph's room: if the room were 20 and the
        // space 4, it would add 16.
        room.setFontLetterSpacing(std::max<qreal>(0, kGlyphAdvancePx - space));
        m_spans.formats.append(QTextLayout::FormatRange{int(slot.position), 1, room});
    }
}

void MessageText::layoutFor(int width)
{
    if (width == m_width && m_layout)
        return;
    m_width = width;
    ++g_layouts;
    // Text, options and formats don't depend on the width, so the layout object is built once and
    // only its lines are broken again.
    if (!m_layout) {
        m_layout = std::make_unique<QTextLayout>(m_spans.text, m_font);
        QTextOption option;
        option.setTextDirection(m_direction);
        option.setAlignment(m_direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_layout->setTextOption(option);
        m_layout->setFormats(m_spans.formats);
        m_layout->setCacheEnabled(true);
    }
    m_layout->beginLayout();
    qreal y = 0;
    qreal natural = 0;
    const qreal leading = QFontMetricsF(m_font).leading();
    for (;;) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        y += leading > 0 ? leading : 0;
        line.setPosition(QPointF(0, y));
        y += line.height();
        natural = std::max(natural, line.naturalTextWidth());
    }
    m_layout->endLayout();
    m_height = int(std::ceil(y));
    // Rounding up could pass the width by a fraction; the cap keeps m_width - m_natural from going
    // negative.
    m_natural = std::min(width, int(std::ceil(natural)));
}

int MessageText::lineCount() const
{
    return m_layout ? m_layout->lineCount() : 0;
}

void MessageText::paint(QPainter &painter, const QPointF &origin, const QColor &textColor,
                        const QColor &glyphColor) const
{
    if (!m_layout)
        return;
    painter.save();
    painter.setPen(textColor);
    // Lines are laid out in a box of the layout width; a shrunk bubble keeps
    // right-to-left lines at its right edge.
    const qreal shift = m_direction == Qt::RightToLeft ? -(m_width - m_natural) : 0;
    // With a layout width of 300 and a widest line of 120, right-to-left lines end at 300; the
    // shift of -180 brings that edge to 120.
    const QPointF at = origin + QPointF(shift, 0);
    m_layout->draw(&painter, at);
    for (const ZelLinkifiedText::GlyphSlot &slot : m_spans.glyphs) {
        const QTextLine line = m_layout->lineForTextPosition(int(slot.position));
        if (!line.isValid())
            continue;
        const qreal x = line.cursorToX(int(slot.position));
        const qreal top = line.y() + (line.height() - kGlyphSizePx) / 2;
        // In right-to-left text the cursor stands at the right edge of its character, so the glyph
        // extends to the left of it.
        const qreal left = m_direction == Qt::RightToLeft ? x - kGlyphSizePx : x;
        const QImage icon = ZelIconAssets::render(glyphPath(slot.glyph), kGlyphSizePx, glyphColor,
                                                  painter.device()->devicePixelRatioF());
        if (!icon.isNull())
            painter.drawImage(at + QPointF(left, top), icon);
    }
    painter.restore();
}

const ZelLinkifiedText::Link *MessageText::linkAt(const QPointF &point) const
{
    if (!m_layout || m_spans.links.isEmpty())
        return nullptr;
    const qreal shift = m_direction == Qt::RightToLeft ? -(m_width - m_natural) : 0;
    const QPointF p = point - QPointF(shift, 0);
    for (int i = 0; i < m_layout->lineCount(); ++i) {
        const QTextLine line = m_layout->lineAt(i);
        if (p.y() < line.y() || p.y() >= line.y() + line.height())
            continue;
        const QRectF ink = line.naturalTextRect();
        // The empty space beside a short line belongs to no link.
        if (p.x() < ink.left() || p.x() > ink.right())
            return nullptr;
        // Picks the character under the point, not the nearest gap between characters, so the
        // right half of a link's last letter still hits the link.
        const int cursor = line.xToCursor(p.x(), QTextLine::CursorOnCharacter);
        return m_spans.linkAt(cursor);
    }
    return nullptr;
}

QRectF MessageText::linkRect(qsizetype start) const
{
    if (!m_layout)
        return {};
    const QTextLine line = m_layout->lineForTextPosition(int(start));
    if (!line.isValid())
        return {};
    const qreal shift = m_direction == Qt::RightToLeft ? -(m_width - m_natural) : 0;
    const qreal a = line.cursorToX(int(start));
    const qreal b = line.cursorToX(int(start + 1));
    // In right-to-left text b lies left of a, hence the minimum and the absolute value.
    return QRectF(std::min(a, b) + shift, line.y(), std::max<qreal>(2, std::abs(b - a)),
                  line.height());
}

QRectF MessageText::rangeBounds(qsizetype start, qsizetype length) const
{
    if (!m_layout || length <= 0)
        return {};
    const qreal shift = m_direction == Qt::RightToLeft ? -(m_width - m_natural) : 0;
    QRectF bounds;
    const int end = int(start + length);
    for (int i = 0; i < m_layout->lineCount(); ++i) {
        const QTextLine line = m_layout->lineAt(i);
        // Cuts the range to this line. For characters 5 to 25 and lines starting at 0 and 15, the
        // pieces are 5 to 15 and 15 to 25; lines outside the range give from >= to.
        const int from = std::max(int(start), line.textStart());
        const int to = std::min(end, line.textStart() + line.textLength());
        if (from >= to)
            continue;
        const qreal a = line.cursorToX(from);
        const qreal b = line.cursorToX(to);
        bounds |= QRectF(std::min(a, b) + shift, line.y(), std::max<qreal>(2, std::abs(b - a)),
                         line.height());
    }
    return bounds;
}

quint64 MessageText::layoutsMade()
{
    return g_layouts.load();
}

} // namespace zel
