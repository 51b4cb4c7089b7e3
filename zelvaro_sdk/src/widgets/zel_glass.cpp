#include "zel_glass.h"

#include "zel_backdrop.h"
#include "zel_glass_policy.h"
#include "zel_paint.h"

#include <QPainter>
#include <QPainterPath>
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

ZelColor ZelGlass::fillColor() const
{
    const bool blur = blurs();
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
    if (blurs()) {
        const QImage backdrop = zelBlurredBackdrop(this, box.toRect(), 24);
        if (!backdrop.isNull()) {
            QPainterPath clip;
            clip.addRoundedRect(box, m_radius, m_radius);
            p.save();
            p.setClipPath(clip);
            p.drawImage(box.topLeft(), backdrop);
            p.restore();
        }
    }
    zelPaintBox(p, box, m_radius, fillColor(), borderColor());
}

} // namespace zel
