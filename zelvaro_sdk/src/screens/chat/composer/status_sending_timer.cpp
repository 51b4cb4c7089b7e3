/*
 * Draws a small turning clock: an endless animation runs from 0 to 1, each value goes through
 * setProgress, which asks for a repaint, and paintEvent hands the stored progress to paintClock.
 * The animation starts in the constructor and stops in the destructor.
 */
#include "status_sending_timer.h"

#include "app_localizations.h"
#include "zel_localization_scope.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace zel {

StatusSendingTimer::StatusSendingTimer(int size, double strokeWidth, ZelColor color,
                                       QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_stroke(strokeWidth)
    , m_color(color)
    , m_animation(new QVariantAnimation(this))
{
    setFixedSize(size, size);
    setAccessibleName(ZelL10nContext::l10n(this).messageSending());
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(kPeriodMs);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { setProgress(v.toDouble()); });
    m_animation->start();
}

StatusSendingTimer::~StatusSendingTimer()
{
    m_animation->stop();
}

bool StatusSendingTimer::isTurning() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void StatusSendingTimer::setColor(ZelColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

// An equal value asks for no repaint. While the animation runs, its next value replaces one set
// from outside.
void StatusSendingTimer::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    update();
}

// Only the fraction counts, so 2.25 gives the same angle as 0.25: a quarter turn less the quarter
// that puts 0 at the top, which is 0 radians, pointing right.
double StatusSendingTimer::handAngle(double progress)
{
    const double turn = progress - std::floor(progress);
    return turn * 2 * std::numbers::pi - std::numbers::pi / 2;
}

void StatusSendingTimer::paintClock(QPainter &p, const QRectF &box, double progress,
                                    double strokeWidth, const QColor &color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF area = box.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const double r = radiusFor(area.size());
    const QPointF centre = area.center();
    p.drawEllipse(centre, r, r);
    const double a = handAngle(progress);
    const double hand = 0.8 * r;
    p.drawLine(centre, centre + QPointF(std::cos(a) * hand, std::sin(a) * hand));
    p.restore();
}

void StatusSendingTimer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintClock(p, QRectF(rect()), m_progress, m_stroke, m_color.q());
}

} // namespace zel
