#include "zel_page_background.h"

#include "zel_banded_paint.h"
#include "zel_kept_images.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zel {

ZelPageBackground::ZelPageBackground(QWidget *child, QWidget *parent)
    : ZelWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
}

namespace {
// What the background's pixels depend on.
struct BackgroundKey
{
    QSize size; // logical
    qreal ratio;
    ZelBackgrounds colours;
    QRect part; // the part of the page kept, logical
    bool operator==(const BackgroundKey &) const = default;
};

size_t qHash(const BackgroundKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.size.width(), key.size.height(), key.ratio, key.colours.base.argb,
                      key.colours.glowTopLeft.argb, key.colours.glowBottomRight.argb,
                      key.colours.glowStop, key.part.x(), key.part.y(), key.part.width(),
                      key.part.height());
}

// Pages repaint their background under everything that moves over them (a
// scrolled list, the glass above it); two radial gradients cost several times
// a copy of their pixels.
ZelKeptImages<BackgroundKey> &keptBackgrounds()
{
    thread_local ZelKeptImages<BackgroundKey> kept(16 * 1024);
    return kept;
}

// Relative radius 1.2 of the page's shorter side, as gradient boxes measure it.
double glowRadius(const QSize &size)
{
    return 1.2 * std::min(size.width(), size.height());
}

// The parts of the page a glow reaches, in bands of rows: at the top-left
// and at the bottom-right corner, each band as wide as the glow's visible
// radius reaches at its row nearest the corner (and a little more for the
// gradient's colour steps); the rest is the base colour. Only their pixels
// are kept, not the whole page's. When the two corners' parts would meet, the
// whole page is one part.
QList<QRect> glowParts(const QSize &size, const ZelBackgrounds &bg)
{
    const QRect page(QPoint(0, 0), size);
    const int reach = int(std::ceil(glowRadius(size) * bg.glowStop)) + 2;
    const QRect topLeft = QRect(0, 0, reach, reach) & page;
    const QRect bottomRight =
        QRect(page.right() + 1 - reach, page.bottom() + 1 - reach, reach, reach) & page;
    if (topLeft.intersects(bottomRight))
        return {page};
    QList<QRect> parts;
    for (int away = 0; away < reach; away += kPaintBandRows) {
        // No pixel of the band lies nearer its corner than this row.
        const int width = int(std::ceil(std::sqrt(double(reach) * reach - double(away) * away)));
        const int rows = std::min(kPaintBandRows, reach - away);
        parts << (QRect(0, away, width, rows) & topLeft)
              << (QRect(page.right() + 1 - width, page.bottom() + 1 - away - rows, width, rows) &
                  bottomRight);
    }
    parts.removeIf([](const QRect &part) { return part.isEmpty(); });
    return parts;
}

// One part of the page, in device pixels: the base colour and both glows, each
// centred on its corner of the page.
QImage paintPart(const BackgroundKey &key)
{
    const ZelBackgrounds &bg = key.colours;
    const qreal ratio = key.ratio;
    QImage image((QSizeF(key.part.size()) * ratio).toSize(),
                 bg.base.alpha() == 255 ? QImage::Format_RGB32
                                        : QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QRectF rect(QPointF(0, 0), QSizeF(image.size()));
    QPainter p(&image);
    p.fillRect(rect, bg.base.q());
    const double radius = glowRadius(key.size) * ratio;
    if (radius <= 0)
        return image;
    const QPointF origin = QPointF(key.part.topLeft()) * ratio;
    auto glow = [&](QPointF corner, ZelColor colour) {
        QRadialGradient g(corner * ratio - origin, radius);
        g.setColorAt(0, colour.q());
        g.setColorAt(bg.glowStop, colour.withOpacity(0).q());
        g.setColorAt(1, colour.withOpacity(0).q());
        p.fillRect(rect, g);
    };
    glow(QPointF(0, 0), bg.glowTopLeft);
    glow(QPointF(key.size.width(), key.size.height()), bg.glowBottomRight);
    image.setDevicePixelRatio(ratio);
    return image;
}
} // namespace

void ZelPageBackground::applyTheme()
{
    // An opaque base covers every pixel: what lies below need not be painted first.
    setAttribute(Qt::WA_OpaquePaintEvent, zelBackgrounds().base.alpha() == 255);
}

void ZelPageBackground::paintEvent(QPaintEvent *event)
{
    if (width() <= 0 || height() <= 0)
        return;
    const qreal ratio = devicePixelRatioF();
    const ZelBackgrounds bg = zelBackgrounds();
    QPainter p(this);
    QRegion rest = event->region();
    for (const QRect &part : glowParts(size(), bg)) {
        const QRegion inPart = rest & part;
        if (inPart.isEmpty())
            continue;
        rest -= part;
        const BackgroundKey key{size(), ratio, bg, part};
        const QImage image = keptBackgrounds().get(key, [&key] { return paintPart(key); });
        // Rectangle by rectangle of what is exposed: within one, a band of rows is
        // one run of pixels per row.
        for (const QRect &exposed : inPart)
            zelDrawImageInBands(p, exposed, image,
                                QRectF(QPointF(exposed.topLeft() - part.topLeft()) * ratio,
                                       QSizeF(exposed.size()) * ratio)
                                    .toRect());
    }
    for (const QRect &plain : rest)
        zelFillInBands(p, plain, bg.base.q());
}

} // namespace zel
