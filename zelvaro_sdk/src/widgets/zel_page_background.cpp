#include "zel_page_background.h"

#include "zel_banded_paint.h"
#include "zel_kept_images.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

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
    QSize pixels;
    qreal ratio;
    ZelBackgrounds colours;
    bool operator==(const BackgroundKey &) const = default;
};

size_t qHash(const BackgroundKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.pixels.width(), key.pixels.height(), key.ratio,
                      key.colours.base.argb, key.colours.glowTopLeft.argb,
                      key.colours.glowBottomRight.argb, key.colours.glowStop);
}

// Pages repaint their background under everything that moves over them (a
// scrolled list, the glass above it); two radial gradients over the whole page
// cost several times a copy of their pixels.
ZelKeptImages<BackgroundKey> &keptBackgrounds()
{
    thread_local ZelKeptImages<BackgroundKey> kept(16 * 1024);
    return kept;
}

QImage paintBackground(const BackgroundKey &key)
{
    const ZelBackgrounds &bg = key.colours;
    QImage image(key.pixels, bg.base.alpha() == 255 ? QImage::Format_RGB32
                                                    : QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(key.ratio);
    image.fill(Qt::transparent);
    const QRectF rect(QPointF(0, 0), QSizeF(key.pixels) / key.ratio);
    QPainter p(&image);
    p.fillRect(rect, bg.base.q());
    // Relative radius 1.2 of the box's shorter side, as gradient boxes measure it.
    const double radius = 1.2 * std::min(rect.width(), rect.height());
    if (radius <= 0)
        return image;
    auto glow = [&](QPointF centre, ZelColor colour) {
        QRadialGradient g(centre, radius);
        g.setColorAt(0, colour.q());
        g.setColorAt(bg.glowStop, colour.withOpacity(0).q());
        g.setColorAt(1, colour.withOpacity(0).q());
        p.fillRect(rect, g);
    };
    glow(QPointF(0, 0), bg.glowTopLeft);
    glow(rect.bottomRight(), bg.glowBottomRight);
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
    const BackgroundKey key{(QSizeF(size()) * ratio).toSize(), ratio, zelBackgrounds()};
    const QImage image = keptBackgrounds().get(key, [&key] { return paintBackground(key); });
    QPainter p(this);
    // Rectangle by rectangle of what is exposed: within one, a band of rows is
    // one run of pixels per row.
    for (const QRect &exposed : event->region())
        zelDrawImageInBands(
            p, exposed, image,
            QRectF(QPointF(exposed.topLeft()) * ratio, QSizeF(exposed.size()) * ratio).toRect());
}

} // namespace zel
