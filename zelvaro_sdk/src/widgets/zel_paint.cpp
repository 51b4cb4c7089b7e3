#include "zel_paint.h"

#include <QPainter>

#include <algorithm>

namespace zel {

void zelPaintBox(QPainter &painter, const QRectF &rect, double radius, ZelColor fill,
                 std::optional<ZelColor> border, double borderWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double r = std::min(radius, std::min(rect.width(), rect.height()) / 2.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill.q());
    painter.drawRoundedRect(rect, r, r);
    if (border && border->alpha() > 0) {
        const double half = borderWidth / 2.0;
        QPen pen(border->q(), borderWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const double inner = std::max(0.0, r - half);
        painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), inner, inner);
    }
    painter.restore();
}

} // namespace zel
