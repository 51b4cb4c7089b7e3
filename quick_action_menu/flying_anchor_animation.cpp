/*
 * Paints a pixmap at the corner and scale last given to setFrame(); with no picture set it paints
 * nothing.
 */
#include "flying_anchor_animation.h"

#include <QPainter>

namespace qam {

FlyingAnchorAnimation::FlyingAnchorAnimation(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FlyingAnchorAnimation::setFrame(QPointF topLeft, double scale)
{
    m_topLeft = topLeft;
    m_scale = scale;
    update();
}

void FlyingAnchorAnimation::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The device-independent size keeps a picture grabbed at pixel ratio 2 from being drawn twice
    // as large.
    const QSizeF size = m_picture.deviceIndependentSize() * m_scale;
    p.drawPixmap(QRectF(m_topLeft, size), m_picture, QRectF(m_picture.rect()));
}

} // namespace qam
