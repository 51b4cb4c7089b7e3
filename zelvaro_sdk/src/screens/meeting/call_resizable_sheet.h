#pragma once

#include "utils/clock.h"
#include "widgets/zel_widget.h"

#include <QPointF>

#include <deque>
#include <functional>
#include <optional>

class QVariantAnimation;

namespace zel {

// The bottom sheet the transcript and the call chat open in on narrow
// windows: a grab strip over the child, a height that is a fraction of the
// window's, dragged, flung and tapped between 62 % and 94 %.
class CallResizableSheet : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr double kInitial = 0.62;
    static constexpr double kFull = 0.94;
    static constexpr double kMin = 0.2;
    static constexpr int kStrip = 22;

    // onClose runs when a release asks the sheet to close.
    CallResizableSheet(QWidget *child, std::function<void()> onClose,
                       Clock &clock = Clock::system(), QWidget *parent = nullptr);

    // The fraction after a vertical drag of dy px (down is positive).
    static double dragged(double fraction, double dy, double windowHeight);
    // Where a release lands; none closes the sheet. Velocity in px/s, down positive.
    static std::optional<double> released(double fraction, double velocity);
    static double tapped(double fraction);

    double fraction() const { return m_fraction; }
    QWidget *strip() const { return m_strip; }
    QWidget *child() const { return m_child; }
    // The target height in the parent (the animation runs towards it).
    int targetHeight() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void press(QPointF global);
    void move(QPointF global);
    void release();
    void setFraction(double fraction, bool animate);
    void place(int height);
    double velocity() const;
    double windowHeight() const;

    QWidget *m_child;
    QWidget *m_strip;
    std::function<void()> m_onClose;
    Clock &m_clock;
    double m_fraction = kInitial;
    QVariantAnimation *m_animation;
    std::optional<QPointF> m_pressAt;
    QPointF m_last;
    bool m_dragging = false;
    // Recent moves: (monotonic ms, global y).
    std::deque<std::pair<qint64, double>> m_moves;
};

} // namespace zel
