#include "zel_shadows.h"

#include "zel_blur.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zel {

namespace {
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
    double extent = 0;
    for (const ZelBoxShadow &shadow : shadows)
        // A negative spread shrinks the shape, so it also shortens the reach.
        extent = std::max(extent, std::abs(shadow.dy) + shadow.blur + shadow.spread);
    return std::ceil(extent);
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
        if (shape.width() <= 0 || shape.height() <= 0)
            continue;
        const double pad = std::ceil(shadow.blur) + 1;
        const QRectF area = shape.adjusted(-pad, -pad, pad, pad);
        QImage layer((area.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(dpr);
        layer.fill(Qt::transparent);
        {
            QPainter p(&layer);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(shadow.color.q());
            const double r = std::max(0.0, radius + shadow.spread);
            p.drawRoundedRect(shape.translated(-area.topLeft()), r, r);
        }
        gaussianBlur(layer, shadow.blur / 2.0 * dpr);
        painter.drawImage(area.topLeft(), layer);
    }
}

} // namespace zel
