#include "zel_page_background.h"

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

void ZelPageBackground::paintEvent(QPaintEvent *)
{
    const ZelBackgrounds &bg = zelBackgrounds();
    QPainter p(this);
    p.fillRect(rect(), bg.base.q());
    // Relative radius 1.2 of the box's shorter side, as gradient boxes measure it.
    const double radius = 1.2 * std::min(width(), height());
    if (radius <= 0)
        return;
    auto glow = [&](QPointF centre, ZelColor colour) {
        QRadialGradient g(centre, radius);
        g.setColorAt(0, colour.q());
        g.setColorAt(bg.glowStop, colour.withOpacity(0).q());
        g.setColorAt(1, colour.withOpacity(0).q());
        p.fillRect(rect(), g);
    };
    glow(QPointF(0, 0), bg.glowTopLeft);
    glow(QPointF(width(), height()), bg.glowBottomRight);
}

} // namespace zel
