#include "zel_paint.h"

#include "zel_kept_images.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace zel {

namespace {

void drawBox(QPainter &painter, const QRectF &rect, double r, const ZelColor &fill,
             const std::optional<ZelColor> &border, double borderWidth)
{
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
}

// What a small box's pixels depend on, drawn with its top left corner on a pixel.
struct BoxKey
{
    double width;
    double height;
    double radius;
    QRgb fill;
    QRgb border;
    double borderWidth;
    bool operator==(const BoxKey &) const = default;
};

size_t qHash(const BoxKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.width, key.height, key.radius, key.fill, key.border,
                      key.borderWidth);
}

// Pills, chips and plates repaint with whatever moves under them (a video tile, a list);
// rasterizing their antialiased outline each time costs more than copying it.
ZelKeptImages<BoxKey> &paintedBoxes()
{
    thread_local ZelKeptImages<BoxKey> kept(4 * 1024);
    return kept;
}

constexpr double kMaxCachedArea = 256 * 256;

// True the first time a box is asked for (it is then remembered): only a box drawn again
// is kept as pixels.
bool seenOnce(const BoxKey &key)
{
    thread_local QSet<BoxKey> seen;
    if (seen.contains(key))
        return false;
    if (seen.size() > 1024)
        seen.clear();
    seen.insert(key);
    return true;
}

bool onPixel(double v)
{
    return std::abs(v - std::round(v)) < 1e-6;
}

} // namespace

void zelPaintBox(QPainter &painter, const QRectF &rect, double radius, ZelColor fill,
                 std::optional<ZelColor> border, double borderWidth)
{
    const double r = std::min(radius, std::min(rect.width(), rect.height()) / 2.0);
    const QTransform device = painter.deviceTransform();
    const QPointF corner = device.map(rect.topLeft());
    const bool keepable = painter.device() && painter.device()->devicePixelRatioF() == 1 &&
                          device.type() <= QTransform::TxTranslate &&
                          painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
                          onPixel(corner.x()) && onPixel(corner.y()) && rect.width() > 0 &&
                          rect.height() > 0 && rect.width() * rect.height() <= kMaxCachedArea;
    const QRgb borderRgba = border && border->alpha() > 0 ? border->q().rgba() : 0;
    const BoxKey key{rect.width(), rect.height(), r, fill.q().rgba(), borderRgba, borderWidth};
    // A box drawn once (a message bubble of its own size) is not worth keeping.
    if (!keepable || (!paintedBoxes().contains(key) && seenOnce(key))) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        drawBox(painter, rect, r, fill, border, borderWidth);
        painter.restore();
        return;
    }
    painter.drawImage(rect.topLeft(), paintedBoxes().get(key, [&] {
        QImage image(int(std::ceil(rect.width())), int(std::ceil(rect.height())),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        drawBox(p, QRectF(QPointF(0, 0), rect.size()), r, fill, border, borderWidth);
        return image;
    }));
}

} // namespace zel
