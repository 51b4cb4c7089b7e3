/*
 * Keeps one transform that maps the viewer's own rectangle to the renderer's geometry, so zooming
 * and panning resize and move a child widget and paint nothing. A double click sets a start and a
 * target and runs a chain of clock timers between them. Wheel, pinch and drag compute a limited
 * transform at once and stop that chain first, since both write the same field. Changes reach the
 * renderer through apply(), which also runs on resize.
 */
#include "screens/meeting/video/interactive_viewer_tap.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zel {

namespace {

// Blends the nine cells separately; with plain scale and offset matrices, halfway from 1 to 4
// times gives 2.5 times.
QTransform lerp(const QTransform &a, const QTransform &b, double t)
{
    auto mix = [t](double x, double y) { return x + (y - x) * t; };
    return QTransform(mix(a.m11(), b.m11()), mix(a.m12(), b.m12()), mix(a.m13(), b.m13()),
                      mix(a.m21(), b.m21()), mix(a.m22(), b.m22()), mix(a.m23(), b.m23()),
                      mix(a.m31(), b.m31()), mix(a.m32(), b.m32()), mix(a.m33(), b.m33()));
}

} // namespace

InteractiveViewerTap::InteractiveViewerTap(QWidget *renderer, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_renderer(renderer)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("InteractiveViewerTap"));
    if (m_renderer) {
        m_renderer->setParent(this);
        // Lets presses, drags and double clicks over the picture reach this widget instead of
        // stopping at the renderer.
        m_renderer->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_renderer->show();
    }
    setAttribute(Qt::WA_AcceptTouchEvents);
}

InteractiveViewerTap::~InteractiveViewerTap()
{
    stopAnimation();
}

void InteractiveViewerTap::setTransform(const QTransform &transform)
{
    // Stored as given: the limits of clamped() are not applied here.
    m_transform = transform;
    apply();
}

QTransform InteractiveViewerTap::doubleTapTarget(const QTransform &current, const QPointF &position)
{
    // Even a slight zoom or pan counts as zoomed, so the next double tap goes back to the whole
    // picture.
    if (!current.isIdentity())
        return QTransform();
    // A translation by -3 x, -3 y followed by a scale of 4: the point stays.
    const double k = kZoomFactor - 1;
    // For a tap at (100, 50) the offsets are -300 and -150, and 100 * 4 - 300 is 100 again.
    return QTransform(kZoomFactor, 0, 0, kZoomFactor, -k * position.x(), -k * position.y());
}

void InteractiveViewerTap::handleDoubleTap(const QPointF &position)
{
    stopAnimation();
    // Starts from what is on screen now, so a double tap in mid-animation turns round without a
    // jump.
    m_from = m_transform;
    m_to = doubleTapTarget(m_transform, position);
    m_start = m_clock.monotonicMs();
    QPointer<InteractiveViewerTap> self(this);
    m_timer = m_clock.startTimer(kStepMs, [self] {
        if (self)
            self->step();
    });
}

void InteractiveViewerTap::step()
{
    // The timer that fired is spent; clearing its id first lets animating() turn false after the
    // last step and keeps stopAnimation() from cancelling an old id.
    m_timer = 0;
    // Progress follows elapsed time, not the number of steps: 150 ms gives 0.5, and a late timer
    // skips ahead instead of lengthening the animation.
    const double t = std::clamp(double(m_clock.monotonicMs() - m_start) / kAnimationMs, 0.0, 1.0);
    const double eased = QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(t);
    // The last step takes the target itself, so no rounding is left over for the isIdentity()
    // tests on the next press or double tap.
    m_transform = t >= 1 ? m_to : lerp(m_from, m_to, eased);
    apply();
    if (t >= 1)
        return;
    QPointer<InteractiveViewerTap> self(this);
    m_timer = m_clock.startTimer(kStepMs, [self] {
        if (self)
            self->step();
    });
}

void InteractiveViewerTap::stopAnimation()
{
    if (m_timer)
        m_clock.cancelTimer(m_timer);
    m_timer = 0;
}

void InteractiveViewerTap::apply()
{
    if (!m_renderer)
        return;
    // Rounding to the aligned rectangle goes outwards, so fractional edges leave no uncovered
    // pixel line.
    const QRectF mapped = m_transform.mapRect(QRectF(rect()));
    m_renderer->setGeometry(mapped.toAlignedRect());
}

QTransform InteractiveViewerTap::clamped(const QTransform &t) const
{
    // The scale is limited first because the offset range depends on it. A viewer 400 wide at
    // scale 2 allows offsets from -400 to 0, so -500 becomes -400; at scale 1 only 0 is left. The
    // minimum scale of 1 also keeps the lower bound from exceeding 0, which std::clamp requires.
    const double scale = std::clamp(t.m11(), kMinScale, kMaxScale);
    // The picture keeps covering the viewer.
    const double minX = width() - width() * scale;
    const double minY = height() - height() * scale;
    const double dx = std::clamp(t.dx(), minX, 0.0);
    const double dy = std::clamp(t.dy(), minY, 0.0);
    return QTransform(scale, 0, 0, scale, dx, dy);
}

void InteractiveViewerTap::zoomAround(const QPointF &point, double factor)
{
    stopAnimation();
    const double current = m_transform.m11();
    const double next = std::clamp(current * factor, kMinScale, kMaxScale);
    // The factor really applied after the limits: at the maximum scale a further zoom in gives 1,
    // so the picture does not drift.
    const double f = next / current;
    // The point under the cursor stays where it is.
    const double dx = point.x() - (point.x() - m_transform.dx()) * f;
    const double dy = point.y() - (point.y() - m_transform.dy()) * f;
    const QTransform t = clamped(QTransform(next, 0, 0, next, dx, dy));
    // Snaps back to an exact identity near scale 1, so that a press no longer starts a drag and a
    // double tap zooms in again.
    m_transform = qFuzzyCompare(t.m11(), 1.0) ? QTransform() : t;
    apply();
}

bool InteractiveViewerTap::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture's value is a relative change: 0.1 zooms by 1.1.
            zoomAround(gesture->position(), 1 + gesture->value());
            return true;
        }
    }
    return QWidget::event(event);
}

void InteractiveViewerTap::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    apply();
}

void InteractiveViewerTap::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    handleDoubleTap(event->position());
    event->accept();
}

void InteractiveViewerTap::mousePressEvent(QMouseEvent *event)
{
    // With the whole picture shown there is nothing to pan, so the press is left to the parent
    // widget.
    if (event->button() == Qt::LeftButton && !m_transform.isIdentity()) {
        m_dragging = true;
        m_last = event->position();
        event->accept();
        return;
    }
    event->ignore();
}

void InteractiveViewerTap::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    const QPointF delta = event->position() - m_last;
    m_last = event->position();
    // A running animation would overwrite the dragged position at its next step.
    stopAnimation();
    m_transform = clamped(QTransform(m_transform.m11(), 0, 0, m_transform.m22(),
                                     m_transform.dx() + delta.x(), m_transform.dy() + delta.y()));
    apply();
}

void InteractiveViewerTap::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    m_dragging = false;
    event->accept();
}

void InteractiveViewerTap::wheelEvent(QWheelEvent *event)
{
    // Qt reports 120 for one notch of a common wheel. Two notches up zoom by 1.44, one down by
    // 1/1.2, and finer wheels give fractions of a step.
    const double steps = event->angleDelta().y() / 120.0;
    // A purely horizontal scroll has no zoom meaning and passes on to the parent.
    if (steps == 0) {
        event->ignore();
        return;
    }
    zoomAround(event->position(), std::pow(1.2, steps));
    event->accept();
}

} // namespace zel
