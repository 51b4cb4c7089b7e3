/*
 * Draws layered box shadows by blurring a filled rounded rectangle per shadow and keeping the
 * result as an image. Painting works out each shadow's shape, fetches its layer by size, radius,
 * blur, colour and pixel ratio, and places it behind the box position. Only a layer not yet kept
 * costs a blur. The elevation tables are built once, on first use, and shared by reference.
 */
#include "zel_shadows.h"

#include "zel_blur.h"
#include "zel_kept_images.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zel {

namespace {
// Arguments are colour as ARGB, downward offset, blur and spread, the last three in logical
// pixels.
ZelBoxShadow s(quint32 color, double dy, double blur, double spread)
{
    return ZelBoxShadow{ZelColor(color), dy, blur, spread};
}

ZelShadows makeLight()
{
    return ZelShadows{{{
        {s(0x0F101828, 1, 2, 0)},
        {s(0x0F101828, 1, 2, 0), s(0x14101828, 1, 3, 0)},
        {s(0x0F101828, 2, 4, -2), s(0x1A101828, 4, 8, -2)},
        {s(0x0D101828, 4, 6, -2), s(0x1A101828, 12, 16, -4)},
        {s(0x0A101828, 8, 8, -4), s(0x1A101828, 20, 24, -4)},
        {s(0x1F243558, 4, 10, -4), s(0x2E243558, 16, 40, -12)},
        {s(0x14101828, 2, 4, -1), s(0x29101828, 12, 24, -6), s(0x38101828, 28, 56, -12)},
        {s(0x1F101828, 1, 2, 0), s(0x14101828, 1, 1, 0)},
        {s(0x42243558, 8, 24, -8)},
    }}};
}

ZelShadows makeDark()
{
    return ZelShadows{{{
        {s(0x26000000, 1, 2, 0)},
        {s(0x26000000, 1, 2, 0), s(0x33000000, 1, 3, 0)},
        {s(0x26000000, 2, 4, -2), s(0x40000000, 4, 8, -2)},
        {s(0x21000000, 4, 6, -2), s(0x40000000, 12, 16, -4)},
        {s(0x1A000000, 8, 8, -4), s(0x40000000, 20, 24, -4)},
        {s(0x52000000, 4, 10, -4), s(0x80000000, 16, 40, -12)},
        {s(0x33000000, 2, 4, -1), s(0x66000000, 12, 24, -6), s(0x8C000000, 28, 56, -12)},
        {s(0x4D000000, 1, 2, 0), s(0x33000000, 1, 1, 0)},
        {s(0x3D000000, 8, 24, -12)},
    }}};
}
} // namespace

const ZelShadows &ZelShadows::light()
{
    static const ZelShadows table = makeLight();
    return table;
}

const ZelShadows &ZelShadows::dark()
{
    static const ZelShadows table = makeDark();
    return table;
}

double shadowExtent(const ZelShadowList &shadows)
{
    // Starting at 0 gives an empty list no margin. For light level 7 the layers reach 2+4-1=5,
    // 12+24-6=30 and 28+56-12=72, so the result is 72.
    double extent = 0;
    for (const ZelBoxShadow &shadow : shadows)
        // A negative spread shrinks the shape, so it also shortens the reach.
        extent = std::max(extent, std::abs(shadow.dy) + shadow.blur + shadow.spread);
    return std::ceil(extent);
}

namespace {
// What one blurred shadow layer depends on; its position does not change its pixels.
struct ShadowLayerKey
{
    // Holds everything the pixels depend on. A new input to the layer's painting must be added
    // here and to qHash, or a stale picture would be returned.
    double width;
    double height;
    double radius;
    double blur;
    double dpr;
    QRgb color;
    bool operator==(const ShadowLayerKey &) const = default;
};

size_t qHash(const ShadowLayerKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.width, key.height, key.radius, key.blur, key.dpr, key.color);
}

// A glass view repaints whenever what lies beneath it moves; blurring its shadows again
// each time would cost more than the rest of its paint.
ZelKeptImages<ShadowLayerKey> &shadowLayers()
{
    // The budget is in KiB, so 16 MiB for each painting thread. Being thread-local, it needs no
    // lock.
    thread_local ZelKeptImages<ShadowLayerKey> kept(16 * 1024);
    return kept;
}

QImage blurredShadowLayer(const QSizeF &shape, double radius, double blur, QRgb color, double dpr)
{
    const ShadowLayerKey key{shape.width(), shape.height(), radius, blur, dpr, color};
    return shadowLayers().get(key, [&] {
        // Room for the blur to fade out on each side, plus one pixel. With blur 24 the pad is 25,
        // so a 100x40 shape gets a 150x90 area, or 300x180 device pixels at ratio 2.
        const double pad = std::ceil(blur) + 1;
        const QSizeF area = shape + QSizeF(2 * pad, 2 * pad);
        QImage layer((area * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        // Set before painting, so that the painter below works in logical units.
        layer.setDevicePixelRatio(dpr);
        layer.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the blur touches the image's pixels.
            QPainter p(&layer);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(color));
            p.drawRoundedRect(QRectF(QPointF(pad, pad), shape), radius, radius);
        }
        // The blur works on device pixels, so sigma is scaled: blur 24 at ratio 2 gives 24.
        gaussianBlur(layer, blur / 2.0 * dpr);
        return layer;
    });
}
} // namespace

// Clears the layers of the calling thread only; other threads keep theirs.
void clearBoxShadowCache()
{
    shadowLayers().clear();
}

void paintBoxShadows(QPainter &painter, const QRectF &box, double radius,
                     const ZelShadowList &shadows)
{
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    for (const ZelBoxShadow &shadow : shadows) {
        if (shadow.color.alpha() == 0)
            continue;
        const QRectF shape =
            box.adjusted(-shadow.spread, -shadow.spread, shadow.spread, shadow.spread)
                .translated(0, shadow.dy);
        // A negative spread can use up a small box: 20 high with spread -12 leaves -4, and nothing
        // is drawn.
        if (shape.width() <= 0 || shape.height() <= 0)
            continue;
        // Must equal the pad inside blurredShadowLayer, as the layer's shape starts that far from
        // its corner; a different value would shift the shadow.
        const double pad = std::ceil(shadow.blur) + 1;
        // The corner grows or shrinks with the spread but stops at square: radius 8 with spread
        // -12 gives 0.
        const double r = std::max(0.0, radius + shadow.spread);
        const QImage layer =
            blurredShadowLayer(shape.size(), r, shadow.blur, shadow.color.q().rgba(), dpr);
        painter.drawImage(shape.topLeft() - QPointF(pad, pad), layer);
    }
}

} // namespace zel
