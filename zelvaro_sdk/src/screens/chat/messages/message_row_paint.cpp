// The painting of a message row: bubble, name, parent block, status chip,
// text, stars, footer (time, delivery indicator or retry chip, the turning
// sending clock), the view pill and the "New messages" separator.
#include "app_localizations.h"
#include "message_avatar.h"
#include "message_row.h"
#include "message_row_metrics.h"
#include "status_sending_timer.h"
#include "widgets/zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_paint.h"
#include "zel_shaped_texts.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

namespace zel {

using namespace message_row;

// Paints from back to front and stops early in two cases: a clock turn ends after its small box, a
// view row after its pill. The separator is drawn before the view check, so a view row can carry
// it too. With an AI card the row draws no bubble, and so no name, text or footer either.
void MessageRow::paintEvent(QPaintEvent *event)
{
    const Geometry &g = geometryFor(width());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_sendingClock && !m_aiCard) {
        // A turn of the clock repaints its box only: the bubble under it and
        // the clock, nothing else of the row.
        const QRect clock = indicatorRect(g);
        // The short path needs the whole dirty rectangle to lie inside the clock's box. A larger
        // one falls through to the full painting, because other parts of the row have to be drawn
        // again as well.
        if (!clock.isEmpty() && clock.contains(event->rect())) {
            p.setClipRect(clock);
            // The full bubble is filled under the clip, with the radius and colours that
            // paintBubble uses. If the two differed, the clock's box would show as a patch in the
            // bubble.
            zelPaintBox(p, visual(g.bubble), kBubbleRadius,
                        m_settings.isMine ? zel().primaryMuted : zel().surfaceMuted);
            // The inset of 2 matches paintFooter, where it is (16 - 12) / 2. A different value
            // here would make the clock jump between partial and full repaints.
            StatusSendingTimer::paintClock(p, QRectF(clock).adjusted(2, 2, -2, -2),
                                           m_sendingProgress, kClockStroke,
                                           zel().textSecondary.q());
            return;
        }
    }
    if (m_options.newMessagesAbove)
        paintSeparator(p, g);
    if (m_kind == Kind::view) {
        paintPill(p, g);
        return;
    }
    if (m_avatar && !g.avatar.isEmpty())
        m_avatar->paint(p, visual(g.avatar), zel().surfaceMuted.q());
    if (!m_aiCard)
        paintBubble(p, g);
}

QRect MessageRow::avatarRect() const
{
    return visual(geometryFor(width()).avatar);
}

void MessageRow::paintSeparator(QPainter &p, const Geometry &g)
{
    const ZelColors &c = zel();
    const QFont font = zelText().labelMedium.font();
    const QString label = ZelL10nContext::l10n(this).chatNewMessages();
    const int textWidth = QFontMetrics(font).horizontalAdvance(label) + 24;
    const QRect r = g.separator;
    const int mid = r.center().y();
    // In a row 400 wide with a label of 96, textWidth is 120 and each line is (400 - 120) / 2 - 8
    // = 132 long. In a narrow row the length stops at 0 instead of turning negative.
    const int side = std::max(0, (r.width() - textWidth) / 2 - 8);
    p.setPen(QPen(c.divider.q(), 1));
    // The half pixel puts the 1 px stroke in the middle of a pixel row; on a whole coordinate
    // antialiasing would spread it over two.
    p.drawLine(QPointF(r.left() + 8, mid + 0.5), QPointF(r.left() + 8 + side, mid + 0.5));
    p.drawLine(QPointF(r.right() - 8 - side, mid + 0.5), QPointF(r.right() - 8, mid + 0.5));
    p.setFont(font);
    p.setPen(c.textSecondary.q());
    p.drawText(r, Qt::AlignCenter, label);
}

void MessageRow::paintPill(QPainter &p, const Geometry &g)
{
    const ZelColors &c = zel();
    const QRect r = visual(g.pill);
    // A radius of half the height makes the ends of the pill full half circles.
    zelPaintBox(p, r, r.height() / 2.0, c.surfaceMuted);
    p.setFont(zelText().labelMedium.font());
    p.setPen(c.textSecondary.q());
    const QFontMetrics fm(p.font());
    p.drawText(r, Qt::AlignCenter, fm.elidedText(viewText(), Qt::ElideRight, r.width() - 12));
}

// The box goes first because everything else lies on it. An empty rectangle in the geometry means
// that the part is absent, so each optional part is tested that way; the footer is painted in
// every bubble.
void MessageRow::paintBubble(QPainter &p, const Geometry &g)
{
    const ZelColors &c = zel();
    const ZelTextTheme &type = zelText();
    const QRect bubble = visual(g.bubble);
    zelPaintBox(p, bubble, kBubbleRadius, m_settings.isMine ? c.primaryMuted : c.surfaceMuted);
    if (!g.nick.isEmpty()) {
        const QFont font = type.titleSmall.font();
        p.setFont(font);
        p.setPen(c.textStrong.q());
        // Senders' names repeat from row to row: whether one fits is known once.
        const QString &nick = m_reaction.user.nick;
        p.drawText(visual(g.nick), Qt::AlignVCenter | Qt::AlignLeading,
                   zelShapedText(nick, font).exactAdvance <= g.nick.width()
                       ? nick
                       : QFontMetrics(font).elidedText(nick, Qt::ElideRight, g.nick.width()));
    }
    if (!g.parent.isEmpty())
        paintParent(p, g);
    if (!g.chip.isEmpty()) {
        const ZelColor color = statusChipColor();
        const QRect chip = visual(g.chip);
        zelPaintBox(p, chip, 6, color.withOpacity(0.08), color.withOpacity(0.40));
        p.setFont(type.labelMedium.font());
        p.setPen(color.q());
        p.drawText(chip, Qt::AlignCenter, m_chipText);
    }
    // MessageText draws nothing until layoutFor has run, and no call here lays it out, so that
    // must have happened before painting.
    if (m_text && !g.text.isEmpty()) {
        const QRect t = visual(g.text);
        p.setFont(type.bodyLarge.font());
        m_text->paint(p, t.topLeft(), c.textPrimary.q(), c.primary.accent.q());
    }
    if (!g.stars.isEmpty())
        paintStars(p, g);
    paintFooter(p, g);
}

void MessageRow::paintParent(QPainter &p, const Geometry &g)
{
    const ZelColors &c = zel();
    const QRect r = visual(g.parent);
    zelPaintBox(p, r, 8, c.surface.withOpacity(0.6));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // QRect::right() is left + width - 1, hence the + 1. In a right-to-left block from 0 with
    // width 200, the icon starts at 199 - 8 - 16 + 1 = 176 and ends 8 px before the edge.
    const QRect icon(rtl ? r.right() - 8 - kIndicator + 1 : r.left() + 8,
                     r.top() + (r.height() - kIndicator) / 2, kIndicator, kIndicator);
    paintIcon(p, zelIconPath("custom_icons__reply.svg"), icon, c.primary.accent.q());
    // Without a preview the text starts 8 + 16 + 4 = 28 px in; a preview adds its own size and
    // another gap of 4.
    const int lead = 8 + kIndicator + 4 + (m_parentPreview ? MessageParent::kPreviewSize + 4 : 0);
    // Computed in left-to-right coordinates from g.parent and mirrored as a whole, unlike the
    // icon, which is placed inside the already mirrored block. Mixing the two ways would mirror
    // twice or not at all.
    const QRect line = visual(QRect(g.parent.left() + lead, g.parent.top(),
                                    std::max(0, g.parent.width() - lead - 8), g.parent.height()));
    p.setFont(zelText().bodySmall.font());
    p.setPen(c.textSecondary.q());
    const QFontMetrics fm(p.font());
    p.drawText(line, Qt::AlignVCenter | Qt::AlignLeading,
               fm.elidedText(g.parentLine, Qt::ElideRight, line.width()));
}

void MessageRow::paintStars(QPainter &p, const Geometry &g)
{
    const ZelColors &c = zel();
    // Stars count from 1. A rating of 3 colours stars 1 to 3, since 3 > 2 holds for the third and
    // 3 > 3 fails for the fourth.
    for (int k = 1; k <= 5; ++k)
        paintIcon(p, zelIconPath("general__star.svg"), starRect(k),
                  m_rating > k - 1 ? c.warning.accent.q() : c.textDisabled.q());
}

void MessageRow::paintFooter(QPainter &p, const Geometry &g)
{
    const ZelColors &c = zel();
    const ZelTextTheme &type = zelText();
    const QRect footer = visual(g.footer);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // From the end corner inwards: indicator (or retry chip), then the time.
    int end = rtl ? footer.left() : footer.right() + 1;
    // Cuts a box of width w off the free end of the footer and moves the end inwards. Left to
    // right, with a footer from 0 to 199, end starts at 200; take(20) covers 180 to 199 and leaves
    // end at 180 for the time. Calls must therefore go from the outer part to the inner one.
    auto take = [&](int w) {
        QRect r = rtl ? QRect(end, footer.top(), w, footer.height())
                      : QRect(end - w, footer.top(), w, footer.height());
        end = rtl ? end + w : end - w;
        return r;
    };
    if (hasRetryChip()) {
        const QRect chip = visual(g.retry);
        const QColor error = c.error.accent.q();
        const QRect icon(rtl ? chip.right() - kRetryIcon + 1 : chip.left(),
                         chip.top() + (chip.height() - kRetryIcon) / 2, kRetryIcon, kRetryIcon);
        p.setPen(QPen(error, 1.5));
        p.setBrush(Qt::NoBrush);
        // Drawn 1 px inside the icon's box so that the 1.5 px stroke is not cut; the line and the
        // dot below it form the exclamation mark.
        p.drawEllipse(QRectF(icon).adjusted(1, 1, -1, -1));
        p.drawLine(QPointF(icon.center().x() + 0.5, icon.top() + 4),
                   QPointF(icon.center().x() + 0.5, icon.top() + 8));
        p.drawPoint(QPointF(icon.center().x() + 0.5, icon.top() + 10));
        QFont bold = type.labelSmall.font();
        bold.setWeight(QFont::DemiBold);
        p.setFont(bold);
        const QRect label = rtl ? chip.adjusted(0, 0, -(kRetryIcon + 4), 0)
                                : chip.adjusted(kRetryIcon + 4, 0, 0, 0);
        p.drawText(label, Qt::AlignVCenter | Qt::AlignLeading, statusLabel());
        // Only moves the end past the chip, which is already painted at g.retry, plus a gap of 6
        // before the time.
        take(chip.width() + 6);
    } else if (const QString glyph = statusGlyph(); !glyph.isEmpty()) {
        // Reserves the 16 px indicator and a gap of 4. The indicator itself is placed by
        // indicatorRect, which paintEvent also uses for the clock's partial repaint.
        take(kIndicator + 4);
        const QRect icon = indicatorRect(g);
        if (m_sendingClock) {
            const int inset = (kIndicator - kClock) / 2;
            StatusSendingTimer::paintClock(p, QRectF(icon.adjusted(inset, inset, -inset, -inset)),
                                           m_sendingProgress, kClockStroke, c.textSecondary.q());
        } else {
            paintIcon(p, glyph, icon,
                      m_reaction.status == ReactionStatus::read ? c.primary.accent.q()
                                                                : c.textSecondary.q());
        }
    }
    const QFont font = type.labelSmall.font();
    p.setFont(font);
    p.setPen(c.textSecondary.q());
    const TimeLabel &time = timeLabel(font);
    const QRect timeBox = take(time.width);
    // At the box's trailing edge, centred across it.
    const QSizeF size = time.text.size();
    // Static text is positioned by its top left corner and ignores alignment flags, so the
    // trailing edge is worked out by hand.
    const qreal x = rtl ? timeBox.left() : timeBox.right() + 1 - size.width();
    p.drawStaticText(QPointF(x, timeBox.top() + (timeBox.height() - size.height()) / 2), time.text);
}

// Shapes the time again only when the creation time or the font has changed, so repeated paints
// reuse the prepared text. The returned reference is to the row's single cached label, which a
// later call may overwrite.
const MessageRow::TimeLabel &MessageRow::timeLabel(const QFont &font) const
{
    if (m_time.at != m_reaction.createdAt || m_time.font != font) {
        const ZelShapedText shaped = zelShapedText(timeText(), font);
        m_time.at = m_reaction.createdAt;
        m_time.font = font;
        m_time.text = shaped.text;
        m_time.width = shaped.advance + 1;
    }
    return m_time;
}

} // namespace zel
