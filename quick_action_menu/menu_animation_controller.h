#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPointF>
#include <QTimer>

#include <functional>

namespace qam {

// A value that runs from 0 to 1 (forward) or back (reverse) over a fixed
// duration, with the status a listener needs to know whether it is moving.
// Time comes from one clock for all controllers, so tests drive it.
class MenuAnimationController : public QObject
{
    Q_OBJECT
public:
    enum class Status { dismissed, forward, reverse, completed };
    Q_ENUM(Status)

    explicit MenuAnimationController(int durationMs, QObject *parent = nullptr);

    double value() const { return m_value; }
    Status status() const { return m_status; }
    bool isAnimating() const { return m_status == Status::forward || m_status == Status::reverse; }
    int duration() const { return m_duration; }

    // Runs from the current value to 1 or to 0. With animations off the end is
    // reached on the next turn of the event loop.
    void forward();
    void reverse();
    // Moves time on: reads the clock and updates the value (the frame timer
    // calls it; tests may call it after moving their clock).
    void tick();

    // The clock of every controller, in milliseconds; the steady clock by default.
    static void setClock(std::function<qint64()> clock);
    static qint64 now();
    // Off: every run jumps to its end (reduced motion, still pictures, tests).
    static void setAnimationsEnabled(bool on);
    static bool animationsEnabled();

Q_SIGNALS:
    void valueChanged(double value);
    void statusChanged(qam::MenuAnimationController::Status status);

private:
    void run(double target, Status moving);
    void setStatus(Status status);

    int m_duration;
    double m_value = 0;
    double m_from = 0;
    double m_target = 0;
    qint64 m_started = 0;
    Status m_status = Status::dismissed;
    QTimer m_frame;
};

// A curve applied to a controller's value: begin + (end - begin) * curve(t).
struct MenuTween
{
    double begin = 0;
    double end = 1;
    QEasingCurve curve = QEasingCurve::Linear;

    double at(double t) const { return begin + (end - begin) * curve.valueForProgress(t); }
};

// The same for a point (the flight of the anchor copy).
struct MenuOffsetTween
{
    QPointF begin;
    QPointF end;
    QEasingCurve curve = QEasingCurve::Linear;

    QPointF at(double t) const { return begin + (end - begin) * curve.valueForProgress(t); }
};

} // namespace qam
