/*
 * Wraps an endless QVariantAnimation that passes on each new value and repaints the owner. The
 * constructor only sets up the cycle; it starts with a call to sync(), made by the user of the
 * class or by a change of the platform settings. The owner is also the QObject parent, so the
 * pulse is deleted with it.
 */
#include "zel_pulse.h"

#include "zel_media_query.h"

#include <QVariantAnimation>
#include <QWidget>

namespace zel {

ZelPulse::ZelPulse(QWidget *owner, int periodMs, double from, double to, bool reverse)
    : QObject(owner)
    , m_owner(owner)
    , m_animation(new QVariantAnimation(this))
    , m_from(from)
{
    m_animation->setStartValue(from);
    if (reverse) {
        // With a period of 800, the cycle lasts 1600 ms, reaches "to" at 800 and ends where it
        // began, so the loop has no jump.
        m_animation->setKeyValueAt(0.5, to);
        m_animation->setEndValue(from);
        m_animation->setDuration(2 * periodMs);
    } else {
        m_animation->setEndValue(to);
        m_animation->setDuration(periodMs);
    }
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        Q_EMIT valueChanged(v.toDouble());
        m_owner->update();
    });
    connect(&ZelPlatformSettings::instance(), &ZelPlatformSettings::changed, this, &ZelPulse::sync);
}

ZelPulse::~ZelPulse()
{
    m_animation->stop();
}

void ZelPulse::sync()
{
    if (ZelMediaQuery::animationsEnabled(m_owner)) {
        if (m_animation->state() != QAbstractAnimation::Running)
            m_animation->start();
    } else {
        m_animation->stop();
        // Back at time 0, value() returns the resting value; the explicit update repaints even if
        // the value did not change.
        m_animation->setCurrentTime(0);
        m_owner->update();
    }
}

bool ZelPulse::isRunning() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

double ZelPulse::value() const
{
    if (!isRunning() && m_animation->currentTime() == 0)
        return m_from;
    return m_animation->currentValue().toDouble();
}

void ZelPulse::setProgress(double progress)
{
    // Progress covers the whole cycle, so in a reversing pulse 0.5 is the far value "to".
    m_animation->setCurrentTime(int(progress * m_animation->duration()));
}

} // namespace zel
