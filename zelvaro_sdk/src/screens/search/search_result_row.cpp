/*
 * Lays out and paints one search result as a single tappable, focusable row. The title layout is
 * built on demand by layoutTitle, which painting and the title getters call first, and it is kept
 * until the text width or the theme changes. Sizes, text rectangle and leading widget position
 * share the same padding constants, so the parts stay aligned. Hover, press and focus only affect
 * painting.
 */
#include "screens/search/search_result_row.h"

#include "screens/search/search_match.h"
#include "zel_paint.h"

#include <QPainter>
#include <QStyle>

namespace zel {

namespace {
constexpr int kPadH = 16;
constexpr int kLeading = 40;
constexpr int kGap = 12;
constexpr int kMinHeight = 60;
constexpr int kLineGap = 2;
} // namespace

SearchResultRow::SearchResultRow(QWidget *leading, QString title, QString query, QString subtitle,
                                 std::function<void()> onTap, QString elementKey, QWidget *parent)
    : ZelWidget(parent)
    , m_leading(leading)
    , m_title(std::move(title))
    , m_query(std::move(query))
    , m_subtitle(std::move(subtitle))
{
    setObjectName(elementKey);
    if (m_leading) {
        m_leading->setParent(this);
        // Mouse events pass through to the row, so a click on the leading view also counts as a
        // tap on the row.
        m_leading->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    setTapAction(std::move(onTap));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_subtitle.isEmpty() ? m_title : m_title + u'\n' + m_subtitle);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize SearchResultRow::sizeHint() const
{
    const int title = int(zelText().bodyLarge.lineHeight());
    const int sub = m_subtitle.isEmpty() ? 0 : int(zelText().bodySmall.lineHeight()) + kLineGap;
    // Asks for 120 of text width beyond the fixed parts, 204 in all. With line heights of 24 and
    // 16 the content needs 24 + 18 + 16 = 58, so the minimum of 60 applies.
    return {kPadH * 2 + kLeading + kGap + 120, std::max(kMinHeight, title + sub + 16)};
}

QSize SearchResultRow::minimumSizeHint() const
{
    return {kPadH * 2 + kLeading + kGap, sizeHint().height()};
}

QRect SearchResultRow::textRect() const
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QRect r(kPadH + kLeading + kGap, 0, std::max(0, width() - 2 * kPadH - kLeading - kGap),
            height());
    // Mirrors the rectangle for right-to-left. In a row 300 wide it spans 68 to 283, and its left
    // edge moves to 300 - 283 - 1 = 16, the padding on the other side.
    if (rtl)
        r.moveLeft(width() - r.right() - 1);
    return r;
}

void SearchResultRow::applyTheme()
{
    // No text width is negative, so -1 forces the next layoutTitle to rebuild with the new fonts
    // and colours. The size hints depend on the theme's line heights, hence updateGeometry.
    m_layoutWidth = -1;
    updateGeometry();
    update();
}

void SearchResultRow::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    if (m_leading) {
        // A fixed-size leading widget (a badge) may hint only at its content.
        const QSize s = m_leading->sizeHint()
                            .expandedTo(m_leading->minimumSize())
                            .boundedTo(QSize(kLeading, kLeading));
        // Centres the view in its 40 wide column: a 24 by 24 icon in a row 60 high lands at x = 16
        // + 8 = 24, y = 18. visualRect then mirrors it for right-to-left.
        QRect lead(kPadH + (kLeading - s.width()) / 2, (height() - s.height()) / 2, s.width(),
                   s.height());
        m_leading->setGeometry(QStyle::visualRect(layoutDirection(), rect(), lead));
    }
}

void SearchResultRow::layoutTitle() const
{
    const int width = textRect().width();
    // Width is the only key checked here; a theme change has to go through applyTheme to
    // invalidate the layout.
    if (width == m_layoutWidth)
        return;
    m_layoutWidth = width;
    const ZelTextStyle base = zelText().bodyLarge.withWeight(500).withColor(zel().textPrimary);
    const QFont baseFont = base.font();
    const QFont boldFont = base.withWeight(700).font();
    // Cut against the bold face so that a highlighted title never overflows.
    const QString shown = QFontMetrics(boldFont).elidedText(m_title, Qt::ElideRight, width);
    QTextCharFormat baseFormat;
    baseFormat.setFont(baseFont);
    baseFormat.setForeground(base.color.q());
    QTextCharFormat matchFormat;
    matchFormat.setFont(boldFont);
    matchFormat.setForeground(zel().primary.text.q());
    // The highlight of the whole title, clipped to the shown part.
    const int keep = shown == m_title ? int(m_title.size())
                                      : int(shown.size()) - 1; // the ellipsis is not the title
    QList<QTextLayout::FormatRange> formats;
    for (QTextLayout::FormatRange f :
         SearchMatch::highlight(m_title, m_query, matchFormat, baseFormat)) {
        // The ranges come in text order, so all later ones lie in the cut part too.
        if (f.start >= keep)
            break;
        // A match may be cut in the middle. If "banana bread" is shown as "banana br" plus the
        // ellipsis, keep is 9 and the match {7, 5} of "bread" shrinks to {7, 2}.
        f.length = std::min(f.length, keep - f.start);
        formats.append(f);
    }
    // The ellipsis gets the base format, even when the cut falls inside a match.
    if (keep < shown.size())
        formats.append({keep, int(shown.size()) - keep, baseFormat});
    m_shown = shown;
    m_formats = formats;
    m_layout.setText(shown);
    m_layout.setFont(baseFont);
    m_layout.setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(layoutDirection());
    m_layout.setTextOption(option);
    m_layout.beginLayout();
    QTextLine line = m_layout.createLine();
    if (line.isValid())
        line.setLineWidth(width);
    m_layout.endLayout();
}

QString SearchResultRow::shownTitle() const
{
    layoutTitle();
    return m_shown;
}

QList<QTextLayout::FormatRange> SearchResultRow::titleFormats() const
{
    layoutTitle();
    return m_formats;
}

void SearchResultRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_hovered || isPressed())
        p.fillRect(rect(), isPressed() ? zel().pressedOverlay.q() : zel().hoverOverlay.q());
    // Must run before m_layout is used below, as a resize or theme change leaves the old layout in
    // place until then.
    layoutTitle();
    const QRect text = textRect();
    const ZelTextStyle sub = zelText().bodySmall.withColor(zel().textSecondary);
    const int titleH = int(zelText().bodyLarge.lineHeight());
    const int subH = m_subtitle.isEmpty() ? 0 : int(sub.lineHeight()) + kLineGap;
    // Centres title and subtitle as one block: in a row 60 high, heights 24 and 18 give a top of
    // 9.
    const int top = (height() - titleH - subH) / 2;
    QPointF origin(text.left(), top);
    if (layoutDirection() == Qt::RightToLeft && m_layout.lineCount() > 0)
        origin.setX(text.right() + 1 - m_layout.lineAt(0).naturalTextWidth());
    if (m_layout.lineCount() > 0) {
        const QTextLine line = m_layout.lineAt(0);
        // The laid out line may be lower or taller than the theme's line height, so it is centred
        // within the title's band.
        origin.ry() += (titleH - line.height()) / 2;
    }
    m_layout.draw(&p, origin);
    if (!m_subtitle.isEmpty()) {
        p.setFont(sub.font());
        p.setPen(sub.color.q());
        const QRect subRect(text.left(), top + titleH + kLineGap, text.width(),
                            int(sub.lineHeight()));
        const QString elided = p.fontMetrics().elidedText(m_subtitle, Qt::ElideRight, text.width());
        p.drawText(subRect, int(Qt::AlignVCenter | Qt::AlignLeading) | Qt::TextSingleLine, elided);
    }
    if (hasFocus()) {
        p.setPen(QPen(zel().primary.border.q(), 2));
        p.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on the outline, so the inset of 1 keeps the focus frame
        // from being clipped at the row's edge.
        p.drawRect(rect().adjusted(1, 1, -1, -1));
    }
}

void SearchResultRow::enterEvent(QEnterEvent *event)
{
    ZelWidget::enterEvent(event);
    m_hovered = true;
    update();
}

void SearchResultRow::leaveEvent(QEvent *event)
{
    ZelWidget::leaveEvent(event);
    m_hovered = false;
    update();
}

} // namespace zel
