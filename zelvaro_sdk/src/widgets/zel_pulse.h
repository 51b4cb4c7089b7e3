#pragma once

#include <QObject>

class QVariantAnimation;
class QWidget;

namespace zel {

// A repeating animation of a value for decorative effects (pulses, shimmers,
// blinks). It runs only while the platform allows animations; otherwise it stands
// at its resting value. Tests drive it through setProgress instead of waiting.
class ZelPulse : public QObject
{
    Q_OBJECT
public:
    // reverse: from -> to -> from in 2 x period; otherwise from -> to, restarting.
    ZelPulse(QWidget *owner, int periodMs, double from, double to, bool reverse);
    ~ZelPulse() override;

    // Starts (if not running) or stops it by the platform's current request.
    void sync();
    bool isRunning() const;
    double value() const;
    // Jumps to a point of the cycle (0..1 of one full cycle).
    void setProgress(double progress);
    double restingValue() const { return m_from; }

Q_SIGNALS:
    void valueChanged(double value);

private:
    QWidget *m_owner;
    QVariantAnimation *m_animation;
    double m_from;
};

} // namespace zel
