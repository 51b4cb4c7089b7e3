#include "menu_background_overlay.h"

#include "menu_animation_controller.h"

#include <QMouseEvent>
#include <QPainter>

namespace qam {

MenuBackgroundOverlay::MenuBackgroundOverlay(MenuAnimationController *visibility,
                                             std::function<void()> onTap, QColor color,
                                             double opacity, QWidget *parent)
    : QWidget(parent)
    , m_visibility(visibility)
    , m_onTap(std::move(onTap))
    , m_color(color)
    , m_opacity(opacity)
{
    connect(visibility, &MenuAnimationController::valueChanged, this,
            qOverload<>(&QWidget::update));
}

void MenuBackgroundOverlay::setBackdrop(QImage blurred)
{
    m_backdrop = std::move(blurred);
    update();
}

void MenuBackgroundOverlay::paintEvent(QPaintEvent *)
{
    const double t = m_visibility->value();
    if (t <= 0)
        return;
    QPainter p(this);
    // The sharp page shows through where the blurred copy is not yet opaque: a
    // fade into the full blur looks like a growing blur at a fraction of the cost.
    if (!m_backdrop.isNull()) {
        p.setOpacity(t);
        p.drawImage(rect(), m_backdrop);
        p.setOpacity(1);
    }
    QColor dim = m_color;
    dim.setAlphaF(float(m_opacity * t));
    p.fillRect(rect(), dim);
}

void MenuBackgroundOverlay::mousePressEvent(QMouseEvent *event)
{
    // Other buttons (Back) go on to the overlay.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void MenuBackgroundOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_onTap)
        m_onTap();
}

} // namespace qam
