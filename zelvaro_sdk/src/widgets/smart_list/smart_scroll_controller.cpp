/*
 * Keeps one scroll offset between 0 and the maximum extent. Jumps, animation ticks and size
 * corrections all end in setPixels(), which clamps the value and emits changed() only when it
 * differs. At most one animation is held, and a jump, a new animation or detach() stops it first.
 */
#include "smart_scroll_controller.h"

#include <QVariantAnimation>

#include <algorithm>

namespace zel {

SmartScrollController::SmartScrollController(QObject *parent)
    : QObject(parent)
{}

void SmartScrollController::retainOffset()
{
    if (!m_attached)
        return;
    m_retainedPixels = m_pixels;
    m_retainedMax = m_maxExtent;
}

void SmartScrollController::jumpTo(double pixels)
{
    stopAnimation();
    setPixels(pixels);
}

void SmartScrollController::animateTo(double pixels, int durationMs, QEasingCurve curve)
{
    stopAnimation();
    m_animationTarget = std::clamp(pixels, 0.0, m_maxExtent);
    // With no time to fill or no distance to cover, the offset is set directly and no animation
    // object is made.
    if (durationMs <= 0 || m_animationTarget == m_pixels) {
        setPixels(m_animationTarget);
        return;
    }
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(m_pixels);
    m_animation->setEndValue(m_animationTarget);
    m_animation->setDuration(durationMs);
    m_animation->setEasingCurve(curve);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setPixels(value.toDouble()); });
    // Clearing the pointer here keeps a later stopAnimation() from touching an animation that has
    // already been deleted.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_animation->deleteLater();
        m_animation = nullptr;
    });
    m_animation->start();
}

bool SmartScrollController::isAnimating() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void SmartScrollController::stopAnimation()
{
    if (!m_animation)
        return;
    m_animation->stop();
    m_animation->deleteLater();
    m_animation = nullptr;
}

void SmartScrollController::attach(double viewportExtent)
{
    m_attached = true;
    m_viewport = viewportExtent;
}

// The offset and the maximum extent survive a detach; only the animation and a pending retained
// offset are dropped.
void SmartScrollController::detach()
{
    stopAnimation();
    m_attached = false;
    m_retainedPixels.reset();
    m_retainedMax.reset();
}

bool SmartScrollController::applyContentDimensions(double maxExtent, double viewportExtent)
{
    m_viewport = viewportExtent;
    m_maxExtent = std::max(0.0, maxExtent);
    double target = m_pixels;
    // With a retained maximum of 1000, an offset of 300 and a new maximum of 1200, the growth of
    // 200 moves the offset to 500. A list that shrank gets no correction, only the clamp below.
    if (m_retainedMax && m_retainedPixels) {
        const double growth = m_maxExtent - *m_retainedMax;
        if (growth > 0)
            target = m_pixels + growth;
    }
    // A retained offset serves one size change, whether or not the content grew.
    m_retainedPixels.reset();
    m_retainedMax.reset();
    target = std::clamp(target, 0.0, m_maxExtent);
    if (target == m_pixels)
        return false;
    setPixels(target);
    return true;
}

void SmartScrollController::setPixels(double pixels)
{
    pixels = std::clamp(pixels, 0.0, m_maxExtent);
    if (pixels == m_pixels)
        return;
    m_pixels = pixels;
    Q_EMIT changed();
}

} // namespace zel
