/*
 * Paints a blurred copy of what lies beneath the widget across its whole rectangle, with the child
 * laid out edge to edge on top of it.
 */
#include "zel_backdrop_blur.h"

#include "zel_backdrop.h"
#include "zel_glass_policy.h"

#include <QPainter>
#include <QVBoxLayout>

namespace zel {

ZelBackdropBlur::ZelBackdropBlur(QWidget *child, double blur, QWidget *parent)
    : ZelWidget(parent)
    , m_blur(blur)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    // The policy is asked again in each paint, so a repaint is enough to take up a change.
    connect(&ZelGlassPolicy::instance(), &ZelGlassPolicy::changes, this,
            qOverload<>(&QWidget::update));
}

bool ZelBackdropBlur::blurs() const
{
    return ZelGlassPolicy::instance().blurOf(this);
}

void ZelBackdropBlur::paintEvent(QPaintEvent *)
{
    if (!blurs())
        return;
    const QImage backdrop = zelBlurredBackdrop(this, rect(), m_blur);
    if (backdrop.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(rect()), backdrop);
}

} // namespace zel
