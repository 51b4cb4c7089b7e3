/*
 * Shows an optional prefix and a text as one wrapped run of at most a set number of lines, the
 * last one cut with an ellipsis. layoutLines does the wrapping for both measuring and painting, so
 * the height given to the layout matches the lines drawn. It also records how much of each line
 * belongs to the prefix, which paintEvent needs to draw the two parts in their own styles.
 */
#include "actor_row_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace zel {

ActorRowLabel::ActorRowLabel(int maxLines, QWidget *parent)
    : QWidget(parent)
    , m_maxLines(std::max(1, maxLines))
{
    // The width comes from the layout and the height follows from it. An owner that sets another
    // policy, as the row does for its title, replaces this one.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ActorRowLabel::setContent(const QString &prefix, const QString &text)
{
    // The same content causes no new layout; setStyles has no such check and measures again each
    // time.
    if (prefix == m_prefix && text == m_text)
        return;
    m_prefix = prefix;
    m_text = text;
    updateGeometry();
    update();
}

void ActorRowLabel::setStyles(const ZelTextStyle &prefixStyle, const ZelTextStyle &textStyle)
{
    m_prefixStyle = prefixStyle;
    m_textStyle = textStyle;
    updateGeometry();
    update();
}

QString ActorRowLabel::whole() const
{
    return m_prefix.isEmpty() ? m_text : m_prefix + QStringLiteral(": ") + m_text;
}

QList<ActorRowLabel::Line> ActorRowLabel::layoutLines(double width) const
{
    QList<Line> out;
    const QString all = whole();
    if (all.isEmpty() || width <= 0)
        return out;
    // The 2 stands for the ": " that whole() inserts, so the two must change together.
    const int prefixLength = m_prefix.isEmpty() ? 0 : int(m_prefix.size()) + 2;
    const QFont font = m_textStyle.font();
    QTextLayout layout(all, font);
    QTextOption option(Qt::AlignLeading);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(textDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    int consumed = 0;
    while (out.size() < m_maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const int start = line.textStart();
        const int length = line.textLength();
        Line l;
        l.text = all.mid(start, length);
        // With the prefix "Ann" the prefix part is 5 long: a line starting at 0 gets 5, and one
        // starting at 7 gets 5 - 7 = -2, raised to 0.
        l.prefixLength = std::clamp(prefixLength - start, 0, int(l.text.size()));
        consumed = start + length;
        out.append(l);
    }
    layout.endLayout();
    if (consumed < all.size() && !out.isEmpty()) {
        // The rest of the text goes into the last line, cut with an ellipsis.
        Line &last = out.last();
        // The last line is joined with all that did not fit and then cut to the width.
        // simplified() turns line breaks into spaces, so the cut text stays on one line.
        const QString rest = last.text + all.mid(consumed);
        last.text = QFontMetricsF(font).elidedText(rest.simplified(), Qt::ElideRight, width);
        last.prefixLength = std::min(last.prefixLength, int(last.text.size()));
    }
    for (Line &l : out) {
        // A line of nothing but line breaks becomes empty but stays in the list, so it keeps its
        // height.
        while (l.text.endsWith(QLatin1Char('\n')))
            l.text.chop(1);
    }
    return out;
}

QStringList ActorRowLabel::shownLines() const
{
    QStringList out;
    for (const auto &l : layoutLines(width()))
        out << l.text;
    return out;
}

int ActorRowLabel::heightForWidth(int width) const
{
    const auto lines = layoutLines(width);
    // An empty label still takes one line. Two lines of 19.6 are rounded up once, from 39.2 to 40.
    return int(std::ceil(m_textStyle.lineHeight() * std::max<qsizetype>(1, lines.size())));
}

QSize ActorRowLabel::sizeHint() const
{
    const QFontMetricsF metrics(m_textStyle.font());
    // The width of the whole text unwrapped, on one line; the height for a real width comes from
    // heightForWidth.
    return QSize(int(std::ceil(metrics.horizontalAdvance(whole()))),
                 int(std::ceil(m_textStyle.lineHeight())));
}

QSize ActorRowLabel::minimumSizeHint() const
{
    // A width of 0 lets a layout shrink the label, which then wraps or cuts its text.
    return QSize(0, int(std::ceil(m_textStyle.lineHeight())));
}

Qt::LayoutDirection ActorRowLabel::textDirection() const
{
    // The text's own direction (its first strong character), whatever the row's.
    return whole().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

void ActorRowLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const double lineHeight = m_textStyle.lineHeight();
    const QFont textFont = m_textStyle.font();
    const QFont prefixFont = m_prefixStyle.font();
    // Each line starts at the row's leading edge (beside the avatar); the name
    // and the text follow each other in the text's own direction.
    const bool rowRtl = layoutDirection() == Qt::RightToLeft;
    const bool textRtl = textDirection() == Qt::RightToLeft;
    // Also orders neutral characters, such as the colon after a right-to-left name.
    p.setLayoutDirection(textDirection());
    double y = 0;
    for (const Line &line : layoutLines(width())) {
        const QString lead = line.text.left(line.prefixLength);
        const QString body = line.text.mid(line.prefixLength);
        const double leadAdvance = QFontMetricsF(prefixFont).horizontalAdvance(lead);
        const double bodyAdvance = QFontMetricsF(textFont).horizontalAdvance(body);
        const double total = leadAdvance + bodyAdvance;
        // Whole pixels, so that the glyphs look the same at either edge.
        const double start = rowRtl ? std::floor(width() - total) : 0;
        auto draw = [&](const QString &part, double left, double advance, const QFont &font,
                        const ZelTextStyle &style) {
            if (part.isEmpty())
                return;
            p.setFont(font);
            p.setPen(style.color.q());
            p.drawText(QRectF(left, y, advance + 1, lineHeight),
                       Qt::AlignVCenter | Qt::TextSingleLine, part);
        };
        // In right-to-left text the prefix is read first and so stands on the right, after the
        // body's width.
        if (textRtl) {
            draw(lead, start + bodyAdvance, leadAdvance, prefixFont, m_prefixStyle);
            draw(body, start, bodyAdvance, textFont, m_textStyle);
        } else {
            draw(lead, start, leadAdvance, prefixFont, m_prefixStyle);
            draw(body, start + leadAdvance, bodyAdvance, textFont, m_textStyle);
        }
        y += lineHeight;
    }
}

} // namespace zel
