/*
 * Floats a card over a host widget, where it can be dragged, flung to a corner, or tucked behind a
 * side edge until only a strip shows. Mouse events caught on the overlay become press and pan
 * calls, which change the position, the springs and the tweens. sync() then turns that state into
 * the geometry of the card, its child, the overlay, the strip and the shadow, while a frame timer
 * drives whatever is still moving. m_x and m_y are the top left corner of the unscaled card in
 * host coordinates, and m_anchor remembers the resting place for host resizes.
 */
#include "floating_draggable_widget.h"

#include "zel_paint.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zel {

namespace {
constexpr double kMass = 0.8;
constexpr double kStiffness = 600;
// Below 1, so the card swings slightly past its target before it rests.
constexpr double kDampingRatio = 0.78;
constexpr double kFlingSpeed = 2200;
// Seconds of travel added to the release point when a corner is chosen: 1000 px/s counts as 120 px
// further.
constexpr double kProjection = 0.12;
constexpr double kSpringVelocityShare = 0.6;
constexpr double kDragThreshold = 4;

// Fast at first, then slowing: halfway through the time, 0.875 of the way is done.
double easeOutCubic(double t)
{
    return 1 - std::pow(1 - t, 3);
}
} // namespace

// The lifted or resting shadows of the card, painted in a sibling below it
// because a widget cannot paint outside itself.
class FloatingCardShadow : public ZelWidget
{
public:
    explicit FloatingCardShadow(FloatingDraggableWidget *card, QWidget *host)
        : ZelWidget(host)
        , m_card(card)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Space kept on each side of the card for its shadow, since painting stops at the widget's
    // edge.
    static constexpr int kRoom = 90;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ZelShadowList &level7 = zelShadows().level(7);
        const ZelColor base = level7.empty() ? ZelColor(0x38101828) : level7.back().color;
        const double t = m_card->m_lift.value(m_card->now());
        // Blends the resting and lifted values by the current lift: mix(6, 12) at 0.5 gives 9.
        auto mix = [t](double rest, double lifted) { return rest + (lifted - rest) * t; };
        const ZelShadowList shadows{
            {base, mix(6, 12), mix(16, 36), mix(1, 4)},
            {base.withOpacity(0.12), mix(10, 20), mix(30, 60), 0},
        };
        QPainter p(this);
        // Turns host coordinates into this widget's own: a card at (300, 400) with the shadow
        // widget at (210, 310) is drawn at (90, 90).
        const QRectF card(m_card->geometry().translated(-pos()));
        paintBoxShadows(p, card, m_card->m_c.cornerRadius, shadows);
    }

private:
    FloatingDraggableWidget *m_card;
};

// The pressed tint over the content; it also takes the card's pointer input so
// that the content itself never swallows a drag.
class FloatingCardOverlay : public ZelWidget
{
public:
    explicit FloatingCardOverlay(FloatingDraggableWidget *card)
        : m_card(card)
    {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        const double opacity = m_card->m_overlayFade.value(m_card->now());
        if (opacity <= 0)
            return;
        QPainter p(this);
        p.setOpacity(opacity);
        p.fillRect(rect(), zel().pressedOverlay.q());
    }

private:
    FloatingDraggableWidget *m_card;
};

// The strip with a handle shown along the inner edge while the card peeks.
class FloatingCardStrip : public ZelWidget
{
public:
    FloatingCardStrip() { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), zel().scrim.q());
        zelPaintBox(p, QRectF((width() - 3) / 2.0, (height() - 36) / 2.0, 3, 36), 9999,
                    zel().surfaceRaised);
    }
};

// Without a duration, or once the time is up, this is exactly the target. A scale going from 1 to
// 0.93 in 150 ms is at about 0.939 after 75 ms.
double FloatingDraggableWidget::Tween::value(qint64 at) const
{
    if (durationMs <= 0 || at >= start + durationMs)
        return to;
    const double t = std::clamp(double(at - start) / durationMs, 0.0, 1.0);
    return from + (to - from) * easeOutCubic(t);
}

FloatingDraggableWidget::FloatingDraggableWidget(QWidget *child, Config config, QWidget *host)
    : ZelWidget(host)
    , m_c(std::move(config))
    , m_child(child)
    , m_shadow(new FloatingCardShadow(this, host))
    , m_overlay(new FloatingCardOverlay(this))
    , m_strip(new FloatingCardStrip)
    , m_frames(new QTimer(this))
{
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    // Must be set before ensurePosition(), whose sync() reads the time. The shared pointer keeps
    // the timer alive as long as the clock function.
    m_clock = [elapsed] { return elapsed->elapsed(); };
    if (m_child) {
        m_child->setParent(this);
        // setParent() hides a widget, so the child has to be shown again.
        m_child->show();
    }
    m_overlay->setParent(this);
    m_strip->setParent(this);
    m_strip->hide();
    m_overlay->installEventFilter(this);
    // Host resizes place the card if the host had no size yet, and later move it along.
    host->installEventFilter(this);
    m_frames->setInterval(16);
    connect(m_frames, &QTimer::timeout, this, &FloatingDraggableWidget::tick);
    setAccessibleName(QString());
    ensurePosition();
    m_shadow->stackUnder(this);
}

FloatingDraggableWidget::~FloatingDraggableWidget()
{
    delete m_shadow;
}

void FloatingDraggableWidget::setClock(Clock clock)
{
    // Start times already stored come from the previous clock, so replace it before anything
    // moves.
    m_clock = std::move(clock);
}

void FloatingDraggableWidget::setSafeArea(QMargins insets)
{
    // Only stored: the card does not move until a later drag, snap or host resize reads the
    // bounds.
    m_safe = insets;
}

QSizeF FloatingDraggableWidget::hostSize() const
{
    return parentWidget() ? QSizeF(parentWidget()->size()) : QSizeF();
}

double FloatingDraggableWidget::rightBound() const
{
    return hostSize().width() - m_c.width - m_c.margin;
}

double FloatingDraggableWidget::topBound() const
{
    return m_safe.top() + m_c.margin;
}

double FloatingDraggableWidget::bottomBound() const
{
    return hostSize().height() - m_c.height - m_safe.bottom() - m_c.margin;
}

// Empty as soon as one axis has come to rest, because the two springs can finish at different
// times.
std::optional<QPointF> FloatingDraggableWidget::springTarget() const
{
    if (!m_springX || !m_springY)
        return std::nullopt;
    return QPointF(m_springX->target(), m_springY->target());
}

// Places the card once, near the bottom right corner, as soon as the host has a size; until then
// the call does nothing and the next host resize tries again.
void FloatingDraggableWidget::ensurePosition()
{
    if (m_placed || hostSize().isEmpty())
        return;
    m_placed = true;
    m_x = hostSize().width() - m_c.width - m_c.margin;
    m_y = hostSize().height() - m_c.height - m_c.initialBottomOffset;
    m_anchor = anchorAt(QPointF(m_x, m_y));
    sync();
}

// Measures from the edges nearest to the card's centre. In a host 1000 wide, a 200-px card at x
// 784 has its centre at 884, so it is anchored right with dx 16; at width 1200 it then lands at
// 984.
FloatingDraggableWidget::Anchor FloatingDraggableWidget::anchorAt(QPointF rest) const
{
    const QSizeF size = hostSize();
    Anchor anchor;
    anchor.right = rest.x() + m_c.width / 2 > size.width() / 2;
    anchor.dx = anchor.right ? size.width() - m_c.width - rest.x() : rest.x();
    anchor.bottom = rest.y() + m_c.height / 2 > size.height() / 2;
    anchor.dy = anchor.bottom ? size.height() - m_c.height - rest.y() : rest.y();
    return anchor;
}

void FloatingDraggableWidget::pressDown()
{
    m_pressed = true;
    m_pressTime = now();
    setLifted(true);
}

void FloatingDraggableWidget::pressCancel()
{
    m_pressed = false;
    m_pressTime.reset();
    setLifted(m_dragging);
}

void FloatingDraggableWidget::pressUp()
{
    const qint64 lasted = m_pressTime ? now() - *m_pressTime : 0;
    m_pressed = false;
    m_pressTime.reset();
    setLifted(m_dragging);
    // Both fields are cleared before any callback runs, so the duration has to be taken first. A
    // press that lasted too long does nothing, and a tap on a peeking card brings it back instead
    // of calling onTap.
    if (lasted >= m_c.tapTimeLimitMs)
        return;
    if (m_peek != PeekSide::none)
        restorePeek();
    else if (m_c.onTap)
        m_c.onTap();
}

void FloatingDraggableWidget::panStart()
{
    // Without the springs, tick() no longer overwrites the position, so a card caught in flight
    // follows the pointer from where it is.
    m_springX.reset();
    m_springY.reset();
    m_dragging = true;
    // A drag out of a peek ends the peek: the strip would otherwise stay on a
    // card that is no longer at the edge.
    m_peek = PeekSide::none;
    setLifted(true);
}

void FloatingDraggableWidget::panUpdate(QPointF delta)
{
    const double sw = hostSize().width();
    // The card may leave the host partly at the sides, from -70 to 870 in a host 1000 wide, but
    // not at the top or bottom. The max() keeps the upper limit from falling below the lower one
    // in a small host, which std::clamp does not allow.
    m_x = std::clamp(m_x + delta.x(), -70.0, std::max(-70.0, sw - 130));
    m_y = std::clamp(m_y + delta.y(), topBound(), std::max(topBound(), bottomBound()));
    sync();
}

void FloatingDraggableWidget::panEnd(QPointF velocity)
{
    m_dragging = false;
    setLifted(m_pressed);
    const double vx = velocity.x();
    const double vy = velocity.y();
    const bool rightHalf = m_x + m_c.width / 2 > hostSize().width() / 2;
    const bool horizontal = std::abs(vx) > 1.5 * std::abs(vy);
    // A peek needs a fast, mostly horizontal fling towards the side the card is already on. In the
    // right half, (2500, 1000) peeks, while (2500, 2000) snaps to a corner because 2500 is not
    // above 3000.
    if (vx > kFlingSpeed && rightHalf && horizontal)
        peekTo(PeekSide::right);
    else if (vx < -kFlingSpeed && !rightHalf && horizontal)
        peekTo(PeekSide::left);
    else
        snapToNearestCorner(vx, vy);
}

void FloatingDraggableWidget::snapToNearestCorner(double vx, double vy)
{
    const double l = leftBound();
    const double r = rightBound();
    const double t = topBound();
    const double b = bottomBound();
    std::vector<QPointF> candidates;
    switch (m_c.autoAlign) {
    case AutoAlignType::both:
        candidates = {{l, t}, {r, t}, {l, b}, {r, b}};
        break;
    case AutoAlignType::left:
        candidates = {{l, t}, {l, b}};
        break;
    case AutoAlignType::right:
        candidates = {{r, t}, {r, b}};
        break;
    }
    // The corner is chosen from where the fling would carry the card: at x 300 with 2000 px/s the
    // projected x is 540, so with sides at 16 and 784 the right one wins, although the left is
    // nearer to the card itself.
    const double px = std::clamp(m_x + kProjection * vx, l, std::max(l, r));
    const double py = std::clamp(m_y + kProjection * vy, t, std::max(t, b));
    QPointF best = candidates.front();
    double bestDistance = std::hypot(best.x() - px, best.y() - py);
    for (const QPointF &c : candidates) {
        const double d = std::hypot(c.x() - px, c.y() - py);
        if (d < bestDistance) {
            best = c;
            bestDistance = d;
        }
    }
    springTo(best.x(), best.y(), vx, vy);
}

void FloatingDraggableWidget::peekTo(PeekSide side)
{
    const double sw = hostSize().width();
    // Leaves peekWidth visible: with a 200-px card, a 24-px strip and a host 1000 wide, x becomes
    // 976 on the right or -176 on the left.
    const double tx = side == PeekSide::right ? sw - m_c.peekWidth : -(m_c.width - m_c.peekWidth);
    springTo(tx, m_y);
    m_peek = side;
    sync();
}

void FloatingDraggableWidget::restorePeek()
{
    if (m_peek == PeekSide::none)
        return;
    const double tx =
        m_peek == PeekSide::left ? m_c.margin : hostSize().width() - m_c.width - m_c.margin;
    // Cleared only after the target is computed, which depends on the side.
    m_peek = PeekSide::none;
    springTo(tx, m_y);
    sync();
}

void FloatingDraggableWidget::springTo(double tx, double ty, double vx, double vy)
{
    // The anchor follows the target, not the current position, so a host resize during the flight
    // puts the card where it was heading.
    m_anchor = anchorAt(QPointF(tx, ty));
    m_springStart = now();
    m_springX.emplace(kMass, kStiffness, kDampingRatio, m_x, tx, kSpringVelocityShare * vx);
    m_springY.emplace(kMass, kStiffness, kDampingRatio, m_y, ty, kSpringVelocityShare * vy);
    if (!m_frames->isActive())
        m_frames->start();
}

void FloatingDraggableWidget::tick()
{
    const qint64 at = now();
    // The springs work in seconds, the clock in milliseconds.
    const double t = double(at - m_springStart) / 1000.0;
    // The controllers' range (-1000 .. 5000) bounds any overshoot.
    if (m_springX) {
        m_x = std::clamp(m_springX->position(t), -1000.0, 5000.0);
        if (m_springX->isDone(t)) {
            // Each axis ends exactly on its target and drops its own spring, so one may stop while
            // the other still moves.
            m_x = m_springX->target();
            m_springX.reset();
        }
    }
    if (m_springY) {
        m_y = std::clamp(m_springY->position(t), -1000.0, 5000.0);
        if (m_springY->isDone(t)) {
            m_y = m_springY->target();
            m_springY.reset();
        }
    }
    const bool tweening = at < m_scale.start + m_scale.durationMs ||
                          at < m_lift.start + m_lift.durationMs ||
                          at < m_overlayFade.start + m_overlayFade.durationMs;
    // The timer stops only when no spring or tween is left; the sync() below still applies the
    // final values.
    if (!isAnimating() && !tweening)
        m_frames->stop();
    sync();
}

void FloatingDraggableWidget::setLifted(bool lifted)
{
    const qint64 at = now();
    const double target = lifted ? 1.0 : 0.0;
    auto retarget = [at](Tween &tween, double to, int ms) {
        // A tween already heading for this value keeps its timing. Otherwise the new one starts
        // from the current value, so a press cancelled just before a pan lifts the card again
        // causes no jump.
        if (tween.to == to)
            return;
        tween = Tween{tween.value(at), to, at, ms};
    };
    retarget(m_scale, lifted ? 0.93 : 1.0, 150);
    retarget(m_lift, target, 200);
    retarget(m_overlayFade, target, 120);
    if (!m_frames->isActive())
        m_frames->start();
    sync();
}

void FloatingDraggableWidget::followHost()
{
    if (m_dragging)
        return;
    // A running spring ends where it was going, in the resized window.
    m_springX.reset();
    m_springY.reset();
    const QSizeF size = hostSize();
    m_x = m_anchor.right ? size.width() - m_c.width - m_anchor.dx : m_anchor.dx;
    m_y = m_anchor.bottom ? size.height() - m_c.height - m_anchor.dy : m_anchor.dy;
    // A peeking card lies outside these bounds on purpose and would be pulled back into view. Its
    // anchor holds a negative distance, such as -176, which keeps the same strip visible at the
    // new width.
    if (m_peek == PeekSide::none)
        m_x = std::clamp(m_x, leftBound(), std::max(leftBound(), rightBound()));
    m_y = std::clamp(m_y, topBound(), std::max(topBound(), bottomBound()));
    sync();
}

void FloatingDraggableWidget::sync()
{
    const qint64 at = now();
    const double scale = m_scale.value(at);
    const double w = m_c.width * scale;
    const double h = m_c.height * scale;
    // Shrinks around the centre without changing m_x: a 200-px card at 0.93 is 186 wide and starts
    // 7 px further in.
    const QRectF card(m_x + (m_c.width - w) / 2, m_y + (m_c.height - h) / 2, w, h);
    setGeometry(card.toRect());
    const QRect inner(QPoint(0, 0), card.size().toSize());
    if (m_child)
        m_child->setGeometry(inner);
    m_overlay->setGeometry(inner);
    m_overlay->raise();
    const int strip = qRound(m_c.peekWidth);
    m_strip->setVisible(m_peek != PeekSide::none);
    m_strip->setGeometry(m_peek == PeekSide::right
                             ? QRect(0, 0, strip, inner.height())
                             : QRect(inner.width() - strip, 0, strip, inner.height()));
    // The strip lies above the overlay but lets mouse events through, so a peeking card can still
    // be tapped and dragged.
    m_strip->raise();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(inner), m_c.cornerRadius, m_c.cornerRadius);
    // Cuts the child to the rounded corners and keeps clicks outside them off the card.
    setMask(QRegion(clip.toFillPolygon().toPolygon()));
    const int room = FloatingCardShadow::kRoom;
    m_shadow->setGeometry(geometry().adjusted(-room, -room, room, room));
    // Repeated on each sync so that the shadow stays directly below the card if the sibling order
    // changes.
    m_shadow->stackUnder(this);
    m_shadow->update();
    m_overlay->update();
}

void FloatingDraggableWidget::applyTheme()
{
    m_shadow->update();
}

bool FloatingDraggableWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) {
            if (!m_placed)
                ensurePosition();
            else
                followHost();
        }
        return false;
    }
    if (watched != m_overlay)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            return false;
        // Global coordinates are needed because the overlay moves with the card, which would
        // distort distances measured inside it.
        m_mouseOrigin = e->globalPosition();
        m_lastMouse = e->globalPosition();
        m_samples.clear();
        m_samples.emplace_back(now(), e->globalPosition());
        pressDown();
        return true;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (!m_mouseOrigin)
            return false;
        const QPointF at = e->globalPosition();
        if (!m_dragging) {
            // The threshold counts both directions together: 2 + 1 px is still a press, 2 + 2 px
            // starts a pan.
            if ((at - *m_mouseOrigin).manhattanLength() < kDragThreshold)
                return true;
            // The pan wins over the tap: the press is cancelled.
            pressCancel();
            panStart();
            // Going back to the press point lets the first pan step include the distance spent
            // reaching the threshold.
            m_lastMouse = *m_mouseOrigin;
        }
        panUpdate(at - m_lastMouse);
        m_lastMouse = at;
        m_samples.emplace_back(now(), at);
        // Keeps roughly the last 100 ms, so the release speed reflects the end of the drag, but at
        // least two samples to measure between.
        while (m_samples.size() > 2 && now() - m_samples.front().first > 100)
            m_samples.pop_front();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton || !m_mouseOrigin)
            return false;
        m_mouseOrigin.reset();
        if (m_dragging) {
            QPointF velocity;
            if (m_samples.size() >= 2) {
                const auto &[t0, p0] = m_samples.front();
                // Measured up to the release itself, so resting before letting go lowers the
                // speed: 30 px in 50 ms is 600 px/s, in 300 ms only 100. With no time elapsed the
                // velocity stays zero.
                const qint64 dt = now() - t0;
                if (dt > 0)
                    velocity = (e->globalPosition() - p0) * (1000.0 / double(dt));
            }
            panEnd(velocity);
        } else {
            pressUp();
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace zel
