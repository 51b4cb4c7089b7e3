#pragma once

#include "utils/clock.h"

#include <QPointer>
#include <QTransform>
#include <QWidget>

namespace zel {

// A zoom-and-pan viewer around a video renderer: the wheel and a pinch zoom
// between 1 and 10 times, a drag pans the zoomed picture, and a double click
// zooms 4 times around the point or back to the whole picture, animated over
// 300 ms with an ease-in-out curve on the given clock.
class InteractiveViewerTap : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kMinScale = 1;
    static constexpr double kMaxScale = 10;
    static constexpr double kZoomFactor = 4;
    static constexpr qint64 kAnimationMs = 300;
    static constexpr qint64 kStepMs = 16;

    InteractiveViewerTap(QWidget *renderer, Clock &clock = Clock::system(),
                         QWidget *parent = nullptr);
    ~InteractiveViewerTap() override;

    QWidget *renderer() const { return m_renderer; }
    QTransform transform() const { return m_transform; }
    void setTransform(const QTransform &transform);
    bool animating() const { return m_timer != 0; }

    // The double tap at a position inside the viewer.
    void handleDoubleTap(const QPointF &position);
    // The target of a double tap from the given transform.
    static QTransform doubleTapTarget(const QTransform &current, const QPointF &position);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void apply();
    void step();
    void stopAnimation();
    // Scales by the factor around a point, within the scale limits, keeping
    // the picture over the viewer.
    void zoomAround(const QPointF &point, double factor);
    QTransform clamped(const QTransform &t) const;

    QPointer<QWidget> m_renderer;
    Clock &m_clock;
    QTransform m_transform;
    QTransform m_from;
    QTransform m_to;
    qint64 m_start = 0;
    Clock::TimerId m_timer = 0;
    bool m_dragging = false;
    QPointF m_last;
};

} // namespace zel
