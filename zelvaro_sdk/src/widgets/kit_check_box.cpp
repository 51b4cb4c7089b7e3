/*
 * Paints a check box without the platform style, while QCheckBox keeps the state and handles the
 * input. The size hint, boxRect() and the text position all build on kTarget, kBox and kTextGap,
 * so a change there moves them together. Box and text are laid out left to right and then mirrored
 * with visualRect().
 */
#include "kit_check_box.h"

#include "zel_theme_context.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace zel {

KitCheckBox::KitCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
{
    setCursor(Qt::PointingHandCursor);
}

QSize KitCheckBox::sizeHint() const
{
    if (text().isEmpty())
        return {kTarget, kTarget};
    const QFontMetrics fm = fontMetrics();
    // A text 50 px wide gives 24 + 8 + 50 = 82 px; the height does not drop below the 24 px
    // target.
    return {kTarget + kTextGap + fm.horizontalAdvance(text()), std::max<int>(kTarget, fm.height())};
}

QSize KitCheckBox::minimumSizeHint() const
{
    // The text is painted without an ellipsis, so the minimum is the full hint.
    return sizeHint();
}

QRect KitCheckBox::boxRect() const
{
    // The inset is (24 - 18) / 2 = 3. In a widget 100 px wide the box starts at x = 3, or at 100 -
    // 3 - 18 = 79 when mirrored.
    const int inset = (kTarget - kBox) / 2;
    const QRect box(inset, (height() - kBox) / 2, kBox, kBox);
    return QStyle::visualRect(layoutDirection(), rect(), box);
}

bool KitCheckBox::hitButton(const QPoint &pos) const
{
    // Makes the text and the margins clickable too, not just the box.
    return rect().contains(pos);
}

bool KitCheckBox::event(QEvent *event)
{
    // A theme change repaints with the new tokens.
    if (event->type() == ZelThemeScope::changeEventType())
        update();
    return QCheckBox::event(event);
}

void KitCheckBox::paintEvent(QPaintEvent *)
{
    const ZelColors &c = ZelThemeContext::zel(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The opacity stays on the painter, so it dims the box, mark, ring and text alike.
    if (!isEnabled())
        p.setOpacity(0.38);
    const QRectF box = QRectF(boxRect());
    constexpr double radius = 4;
    const Qt::CheckState state = checkState();
    if (state == Qt::Unchecked) {
        // The 1.5 px side stays inside the box.
        p.setPen(QPen(c.controlBorder.q(), 1.5));
        p.setBrush(Qt::NoBrush);
        // A pen is centered on its path, so the path moves in by half of 1.5 px, and the radius
        // shrinks by the same 0.75 to 3.25.
        p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), radius - 0.75, radius - 0.75);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(c.primary.fill.q());
        p.drawRoundedRect(box, radius, radius);
        QPen mark(c.primary.onFill.q(), 2);
        mark.setCapStyle(Qt::RoundCap);
        mark.setJoinStyle(Qt::RoundJoin);
        p.setPen(mark);
        p.setBrush(Qt::NoBrush);
        const double x = box.left();
        const double y = box.top();
        // The mark's points are given on an 18-unit grid; at the present box size the scale is 1.
        const double s = box.width() / 18.0;
        if (state == Qt::PartiallyChecked) {
            p.drawLine(QPointF(x + 5 * s, y + 9 * s), QPointF(x + 13 * s, y + 9 * s));
        } else {
            QPainterPath tick;
            tick.moveTo(x + 4.5 * s, y + 9.5 * s);
            tick.lineTo(x + 7.5 * s, y + 12.5 * s);
            tick.lineTo(x + 13.5 * s, y + 5.5 * s);
            p.drawPath(tick);
        }
    }
    // The ring shows focus reached with the keyboard, not after a click.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        p.setPen(QPen(c.primary.accent.q(), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(-2.5, -2.5, 2.5, 2.5), radius + 2, radius + 2);
    }
    if (!text().isEmpty()) {
        p.setPen(palette().color(QPalette::WindowText));
        // The text starts at 24 + 8 = 32. In a mirrored widget 100 px wide its area becomes x from
        // 0 to 68, left of the box.
        const int start = kTarget + kTextGap;
        const QRect textRect =
            QStyle::visualRect(layoutDirection(), rect(), rect().adjusted(start, 0, 0, 0));
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine, text());
    }
}

} // namespace zel
