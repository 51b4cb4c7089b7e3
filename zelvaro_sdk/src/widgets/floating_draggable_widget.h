#pragma once

#include "zel_spring.h"
#include "zel_widget.h"

#include <QMargins>
#include <QPointF>
#include <QPointer>

#include <deque>
#include <optional>

class QTimer;

namespace zel {

enum class AutoAlignType { right, left, both };

// A small floating card above the screens (the mini window of a running call):
// it can be dragged, springs into the nearest corner when released, can be
// flicked against the left or right edge so that only a strip peeks out, and
// reports a short tap. It lives in its host (the enclosing stack) at absolute
// coordinates and keeps its corner when the host is resized. Time comes from
// an injectable clock (milliseconds).
class FloatingDraggableWidget : public ZelWidget
{
    Q_OBJECT
public:
    struct Config
    {
        double width = 200;
        double height = 160;
        double initialBottomOffset = 80;
        AutoAlignType autoAlign = AutoAlignType::both;
        double peekWidth = 20;
        double cornerRadius = 16;
        double margin = 12;
        std::function<void()> onTap;
        int tapTimeLimitMs = 200;
    };
    enum class PeekSide { none, left, right };
    using Clock = std::function<qint64()>;

    FloatingDraggableWidget(QWidget *child, Config config, QWidget *host);
    ~FloatingDraggableWidget() override;

    void setClock(Clock clock);
    // Safe-area insets of the host (none on a desktop window).
    void setSafeArea(QMargins insets);

    double x() const { return m_x; }
    double y() const { return m_y; }
    bool isPlaced() const { return m_placed; }
    bool isDragging() const { return m_dragging; }
    bool isPressed() const { return m_pressed; }
    bool isLifted() const { return m_dragging || m_pressed; }
    PeekSide peekSide() const { return m_peek; }
    bool isAnimating() const { return m_springX || m_springY; }
    std::optional<QPointF> springTarget() const;

    // Bounds of the card's top-left corner while resting.
    double leftBound() const { return m_c.margin; }
    double rightBound() const;
    double topBound() const;
    double bottomBound() const;

    // The gesture steps, also reached from real mouse input.
    void pressDown();
    void pressCancel();
    void pressUp();
    void panStart();
    void panUpdate(QPointF delta);
    void panEnd(QPointF velocity);
    // Advances running springs and tweens to the clock's now.
    void tick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void applyTheme() override;

private:
    struct Tween
    {
        double from = 0, to = 0;
        qint64 start = 0;
        int durationMs = 0;
        double value(qint64 now) const;
    };

    void ensurePosition();
    void springTo(double tx, double ty, double vx = 0, double vy = 0);
    void snapToNearestCorner(double vx, double vy);
    void peekTo(PeekSide side);
    void restorePeek();
    // Where the card rests: the window edges it is nearest to and its
    // distances from them. A resized window keeps the card in its corner.
    struct Anchor
    {
        bool right = true;
        double dx = 0;
        bool bottom = true;
        double dy = 0;
    };
    Anchor anchorAt(QPointF rest) const;
    void followHost();
    void setLifted(bool lifted);
    void sync();
    QSizeF hostSize() const;
    qint64 now() const { return m_clock(); }

    Config m_c;
    QWidget *m_child;
    QPointer<QWidget> m_shadow; // a sibling in the host; the host may delete it first
    QWidget *m_overlay;
    QWidget *m_strip;
    QTimer *m_frames;
    Clock m_clock;
    QMargins m_safe;
    double m_x = 0;
    double m_y = 0;
    bool m_placed = false;
    bool m_dragging = false;
    bool m_pressed = false;
    PeekSide m_peek = PeekSide::none;
    std::optional<qint64> m_pressTime;
    std::optional<ZelSpring> m_springX;
    std::optional<ZelSpring> m_springY;
    qint64 m_springStart = 0;
    Tween m_scale{1, 1};
    Tween m_lift{0, 0};
    Tween m_overlayFade{0, 0};
    // Mouse tracking: where the press began and recent positions for the velocity.
    std::optional<QPointF> m_mouseOrigin;
    QPointF m_lastMouse;
    std::deque<std::pair<qint64, QPointF>> m_samples;
    Anchor m_anchor;

    friend class FloatingCardShadow;
    friend class FloatingCardOverlay;
    friend class FloatingCardStrip;
};

} // namespace zel
