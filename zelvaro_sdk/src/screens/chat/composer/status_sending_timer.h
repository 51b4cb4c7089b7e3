#pragma once

#include "zel_color.h"

#include <QWidget>

class QPainter;
class QVariantAnimation;

namespace zel {

// The small clock beside a message being sent: a circle and one hand that
// turns clockwise once every 2 s from twelve o'clock. Message views pass
// 12, 1 and the status colour.
class StatusSendingTimer : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPeriodMs = 2000;
    static constexpr double kPadding = 1.5;

    StatusSendingTimer(int size, double strokeWidth, ZelColor color, QWidget *parent = nullptr);
    ~StatusSendingTimer() override;

    void setColor(ZelColor color);
    ZelColor color() const { return m_color; }
    double progress() const { return m_progress; }
    // Jumps to a point of the turn (tests drive the clock with it).
    void setProgress(double progress);
    bool isTurning() const;

    // The hand's angle in radians for a progress (0 points up, turning clockwise
    // in screen coordinates), and the circle's radius for a painted area.
    static double handAngle(double progress);
    static double radiusFor(const QSizeF &area)
    {
        return (std::min(area.width(), area.height()) - 1) / 2;
    }

    // Paints the clock inside a box (message rows paint it themselves and
    // repaint only that box while they wait for the server).
    static void paintClock(QPainter &painter, const QRectF &box, double progress,
                           double strokeWidth, const QColor &color);

    QSize sizeHint() const override { return QSize(m_size, m_size); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
    double m_stroke;
    ZelColor m_color;
    double m_progress = 0;
    QVariantAnimation *m_animation;
};

} // namespace zel
