#include "zel_glass.h"

#include "zel_backdrop.h"
#include "zel_glass_policy.h"
#include "zel_kept_images.h"
#include "zel_paint.h"

#include <QPainter>
#include <QVBoxLayout>

namespace zel {

ZelGlass::ZelGlass(QWidget *child, double borderRadius, QMargins padding, bool tinted, bool shadow,
                   QWidget *parent)
    : ZelWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_radius(borderRadius)
    , m_padding(padding)
    , m_tinted(tinted)
    , m_shadow(shadow)
{
    m_layout->setSpacing(0);
    setChild(child);
    connect(&ZelGlassPolicy::instance(), &ZelGlassPolicy::changes, this,
            qOverload<>(&QWidget::update));
}

void ZelGlass::setChild(QWidget *child)
{
    if (m_child)
        m_layout->removeWidget(m_child);
    m_child = child;
    if (child)
        m_layout->addWidget(child);
}

bool ZelGlass::blurs() const
{
    return ZelGlassPolicy::instance().blurOf(this);
}

namespace {

struct MaskKey
{
    QSize size;
    double radius;
    double dpr;
    bool operator==(const MaskKey &) const = default;
};

size_t qHash(const MaskKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.size.width(), key.size.height(), key.radius, key.dpr);
}

// The glass's rounded shape as coverage: the same for every frame of what moves below it.
QImage roundedMask(QSize size, double radius, double dpr)
{
    thread_local ZelKeptImages<MaskKey> masks(2 * 1024);
    return masks.get(MaskKey{size, radius, dpr}, [&] {
        QImage mask((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        mask.setDevicePixelRatio(dpr);
        mask.fill(Qt::transparent);
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
        return mask;
    });
}

// The blurred backdrop stretched over the box and cut to its rounded shape. Masking a
// copy costs less than an antialiased clip of the painter on every repaint.
QImage roundedBackdrop(const QImage &backdrop, QSize size, double radius, double dpr)
{
    QImage out((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), backdrop);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(QPointF(0, 0), roundedMask(size, radius, dpr));
    return out;
}

} // namespace

ZelColor ZelGlass::fillColor() const
{
    return fillFor(blurs());
}

ZelColor ZelGlass::fillFor(bool blur) const
{
    if (m_tinted)
        return ZelColor(0xFF1A2333).withOpacity(blur ? 0.62 : 0.85);
    const double alpha = blur ? 0.72 : 0.94;
    return isDark() ? zel().surfaceRaised.withOpacity(alpha)
                    : ZelColor(0xFFFFFFFF).withOpacity(alpha);
}

ZelColor ZelGlass::borderColor() const
{
    const ZelColor white(0xFFFFFFFF);
    if (m_tinted)
        return white.withOpacity(0.12);
    return white.withOpacity(isDark() ? 0.08 : 0.9);
}

QRectF ZelGlass::glassRect() const
{
    return QRectF(contentsRect());
}

void ZelGlass::applyTheme()
{
    const int room = m_shadow ? int(shadowExtent(zelShadows().level(7))) : 0;
    setContentsMargins(room, room, room, room);
    m_layout->setContentsMargins(m_padding);
}

void ZelGlass::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = glassRect();
    if (m_shadow)
        paintBoxShadows(p, box, m_radius, zelShadows().level(7));
    // The backdrop is what the parent and the siblings below paint here. Where
    // they paint nothing (what shows through lies further back, out of the
    // glass's reach) there is nothing to blur, and the glass takes the fill it has
    // without blur: the thin tint alone would leave the text behind it sharp and
    // legible under the glass's own.
    const QImage backdrop = blurs() ? zelBlurredBackdrop(this, box.toRect(), 24) : QImage();
    if (!backdrop.isNull()) {
        const QSize size = box.toRect().size();
        if (m_radius <= 0) {
            // A square glass (a bar across the window) needs no cut.
            p.save();
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(box.topLeft(), QSizeF(size)), backdrop);
            p.restore();
        } else {
            p.drawImage(box.topLeft(),
                        roundedBackdrop(backdrop, size, m_radius, devicePixelRatioF()));
        }
    }
    zelPaintBox(p, box, m_radius, fillFor(!backdrop.isNull()), borderColor());
}

} // namespace zel
