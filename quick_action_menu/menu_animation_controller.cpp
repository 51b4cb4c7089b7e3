/*
 * Moves a value between 0 and 1 with time read from a clock shared by all controllers. forward()
 * and reverse() both go through run(), which records the start value, the target and the start
 * time. tick() derives the value from the time elapsed, so a late frame does not slow the run.
 * Listeners get the last value first and the final status after it.
 */
#include "menu_animation_controller.h"

#include <QElapsedTimer>

#include <algorithm>

namespace qam {

namespace {
std::function<qint64()> &clockFn()
{
    // An empty function stands for the steady clock, so setClock({}) brings that back.
    static std::function<qint64()> fn;
    return fn;
}
bool &enabledFlag()
{
    static bool on = true;
    return on;
}
qint64 steadyNow()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}
} // namespace

MenuAnimationController::MenuAnimationController(int durationMs, QObject *parent)
    : QObject(parent)
    , m_duration(durationMs)
{
    m_frame.setInterval(16);
    m_frame.setTimerType(Qt::PreciseTimer);
    connect(&m_frame, &QTimer::timeout, this, &MenuAnimationController::tick);
}

void MenuAnimationController::setClock(std::function<qint64()> clock)
{
    clockFn() = std::move(clock);
}

qint64 MenuAnimationController::now()
{
    return clockFn() ? clockFn()() : steadyNow();
}

void MenuAnimationController::setAnimationsEnabled(bool on)
{
    enabledFlag() = on;
}

bool MenuAnimationController::animationsEnabled()
{
    return enabledFlag();
}

void MenuAnimationController::forward()
{
    run(1.0, Status::forward);
}

void MenuAnimationController::reverse()
{
    run(0.0, Status::reverse);
}

void MenuAnimationController::run(double target, Status moving)
{
    // Starting from the current value lets a run turn round halfway without a jump. The full
    // duration still applies: from 0.4 to 1 in 200 ms, the value is 0.7 after 100 ms.
    m_from = m_value;
    m_target = target;
    m_started = now();
    setStatus(moving);
    // Even a run that has nowhere to go ends on a later turn, so a caller that
    // starts it and then listens never misses the end.
    if (!animationsEnabled() || m_duration <= 0 || m_value == target)
        QTimer::singleShot(0, this, [this] {
            // Dating the start one duration back makes tick() see progress 1.
            m_started = now() - m_duration;
            tick();
        });
    else
        m_frame.start();
}

void MenuAnimationController::tick()
{
    if (!isAnimating())
        return;
    const qint64 elapsed = now() - m_started;
    const double progress =
        m_duration <= 0 ? 1.0 : std::clamp(double(elapsed) / m_duration, 0.0, 1.0);
    // A reverse run covers the distance left in the same share of the duration.
    m_value = m_from + (m_target - m_from) * progress;
    Q_EMIT valueChanged(m_value);
    if (progress >= 1.0) {
        m_frame.stop();
        setStatus(m_target >= 1.0 ? Status::completed : Status::dismissed);
    }
}

void MenuAnimationController::setStatus(Status status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged(status);
}

} // namespace qam
