#pragma once

#include <QBrush>
#include <QImage>
#include <QRect>

#include <functional>

class QPainter;

namespace zel {

// Qt's raster engine spreads a fill or a picture of more than about a hundred
// rows over its thread pool. For the views that repaint with every video frame
// or every scrolled screen, waking those threads costs more than the work:
// these draw the same pixels in bands of fewer rows.
inline constexpr int kPaintBandRows = 64;

// Fills a rectangle (logical coordinates).
void zelFillInBands(QPainter &painter, const QRect &rect, const QBrush &brush);

// Draws a picture (or the source part of it, in its pixels) unscaled, one of
// its pixels on one pixel of the device, into the target (logical coordinates).
void zelDrawImageInBands(QPainter &painter, const QRectF &target, const QImage &image,
                         QRect source = {});

// Runs draw once for each band of the area (logical coordinates), clipped to
// the band: for scaled pictures, whose sampling the clip leaves as it was.
void zelClipInBands(QPainter &painter, const QRect &area, const std::function<void()> &draw);

} // namespace zel
