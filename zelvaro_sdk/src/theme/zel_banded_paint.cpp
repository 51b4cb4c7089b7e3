/*
 * Splits painting into horizontal bands, one painter call or callback per band. Fills and clips
 * step in logical rows, converted through the device pixel ratio; pictures step in their own rows.
 */
#include "zel_banded_paint.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zel {

namespace {
// Logical rows that cover at most a band of device rows.
int bandRows(const QPainter &painter)
{
    // At ratio 2 a band is 64 / 2 = 32 logical rows, at 1.5 it is 42. The minimum of 1 keeps the
    // loops advancing.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    return std::max(1, int(std::floor(kPaintBandRows / std::max<qreal>(1.0, ratio))));
}
} // namespace

void zelFillInBands(QPainter &painter, const QRect &rect, const QBrush &brush)
{
    const int band = bandRows(painter);
    // QRect::bottom() is the last row inside, hence the + 1: 100 rows in bands of 64 give 64 and
    // then 36.
    for (int y = rect.top(); y <= rect.bottom(); y += band)
        painter.fillRect(QRect(rect.left(), y, rect.width(), std::min(band, rect.bottom() + 1 - y)),
                         brush);
}

void zelDrawImageInBands(QPainter &painter, const QRectF &target, const QImage &image,
                         QRect source)
{
    if (source.isEmpty())
        source = image.rect();
    if (image.isNull() || target.isEmpty() || source.isEmpty())
        return;
    // Target units per picture row.
    const qreal scale = target.height() / source.height();
    // With 100 source rows on a target 50 high, scale is 0.5 and the second band starts at 32 and
    // is 18 high.
    for (int y = 0; y < source.height(); y += kPaintBandRows) {
        const int rows = std::min(kPaintBandRows, source.height() - y);
        painter.drawImage(QRectF(target.left(), target.top() + y * scale, target.width(), rows * scale),
                          image, QRectF(source.left(), source.top() + y, source.width(), rows));
    }
}

void zelClipInBands(QPainter &painter, const QRect &area, const std::function<void()> &draw)
{
    const int band = bandRows(painter);
    for (int y = area.top(); y <= area.bottom(); y += band) {
        // Each band's clip narrows the caller's clip; restoring removes it, otherwise the next
        // band would intersect to nothing.
        painter.save();
        painter.setClipRect(QRect(area.left(), y, area.width(), std::min(band, area.bottom() + 1 - y)),
                            Qt::IntersectClip);
        draw();
        painter.restore();
    }
}

} // namespace zel
