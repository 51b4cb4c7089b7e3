#pragma once

#include "view_handle.h"
#include "zel_swipe_action.h"
#include "zel_swipe_model.h"
#include "zel_widget.h"

#include <QList>
#include <QMargins>
#include <QMetaObject>
#include <QPointer>

#include <functional>

namespace zel {

class Clock;
class SwipeActionsLayer;

// Wraps one list row so that a horizontal touch or pen drag slides it aside
// and uncovers a strip of action buttons: the leading actions on the side
// where the text starts, the trailing actions on the other. A tap on a button
// runs it; dragging past the full-swipe threshold runs the side's first action
// at once. A mouse drag never moves the row: with a mouse, keyboard or screen
// reader the actions are reached through the row's context menu (the child's
// own, else a menu of all actions) and the row's accessibility actions.
//
// Only one row of the application is open at a time; an open row closes when
// its list scrolls, and a tap on it closes it without reaching its content.
// The settling animation exists only while the row is away from rest.
class ZelSwipeActions : public ZelWidget
{
    Q_OBJECT
public:
    using ActionHandler = std::function<void(const ZelSwipeAction &, ZelSwipeTrigger)>;
    enum class Haptic { selectionClick, mediumImpact };
    using HapticSink = std::function<void(Haptic)>;

    static constexpr int kSettleMs = 200;
    static constexpr int kFrameMs = 16;
    static constexpr double kTouchSlop = 10;
    static constexpr int kLongPressMs = 500;
    static constexpr int kVelocityWindowMs = 100;

    ZelSwipeActions(QWidget *child, QList<ZelSwipeAction> leading, QList<ZelSwipeAction> trailing,
                    ActionHandler onAction, QMargins margin = {}, double radius = 12,
                    QWidget *parent = nullptr);
    ~ZelSwipeActions() override;

    // New actions keep the row where it is.
    void setActions(QList<ZelSwipeAction> leading, QList<ZelSwipeAction> trailing);
    const QList<ZelSwipeAction> &leading() const { return m_leading; }
    const QList<ZelSwipeAction> &trailing() const { return m_trailing; }
    // Leading first, then trailing.
    QList<ZelSwipeAction> allActions() const { return m_leading + m_trailing; }
    QWidget *child() const { return m_child; }
    QMargins margin() const { return m_margin; }
    double radius() const { return m_radius; }

    double offset() const { return m_model.offset(); }
    double rowWidth() const { return m_model.width(); }
    bool isRevealed() const { return m_model.revealed(); }
    bool isArmed() const { return m_model.armed(); }
    // Away from rest: dragged, settling or open.
    bool hasController() const { return m_controller; }
    bool isAnimating() const { return m_animation.timer != 0; }
    bool isOpen() const { return m_controller && !isAnimating() && offset() != 0; }
    bool isDragging() const { return m_pointer.dragging; }
    bool listensToScroll() const { return m_scrollAttached; }
    // The row dragged last that has not come back to rest.
    static ZelSwipeActions *openRow();

    // Back to rest, animated; nothing when at rest.
    void close();
    // Stands open on a side at once, as after a drag (pictures of an open row).
    void showOpen(bool leadingSide);
    // Runs an action the way a menu or an accessibility action does; the row stays put.
    void runAction(const ZelSwipeAction &action, ZelSwipeTrigger trigger);

    // The steps of a horizontal drag, in logical px on screen (touch and pen
    // input lead here).
    void dragStart();
    void dragUpdate(double delta);
    void dragEnd(double velocity);

    // Both made when the row first opens; null until then.
    SwipeActionsLayer *actionsLayer() const { return m_layer; }
    QWidget *movedRow() const { return m_moved; }
    QWidget *shield() const { return m_shield; }

    // Time of the settling animation and of the gestures (tests drive it).
    static void setClock(Clock *clock);
    static Clock &clock();
    // Where haptic feedback goes; desktops have none, tests record it.
    static void setHapticSink(HapticSink sink);

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Animation
    {
        double from = 0;
        double to = 0;
        qint64 startMs = 0;
        quint64 timer = 0;
        Clock *clock = nullptr; // the one the timer runs on
    };
    struct Pointer
    {
        bool active = false;
        bool dragging = false;
        bool notATap = false;
        int touchId = -1;
        QPointF start;
        QPointF last;
        QList<QPair<qint64, double>> samples; // time, x
        quint64 longPress = 0;
        Clock *clock = nullptr; // the one the long-press timer runs on
    };

    int dir() const { return layoutDirection() == Qt::RightToLeft ? -1 : 1; }
    void ensureController();
    void releaseController();
    void animateTo(double target);
    void tick();
    void stopAnimation();
    void setOffset(double offset);
    void rebuild();
    SwipeActionsLayer *ensureLayer();
    void attachScroll();
    void detachScroll();
    void onTapAction(const ZelSwipeAction &action);
    void haptic(Haptic kind);
    void updateAccessibleActions();
    void showActionsMenu(QPoint globalPos);

    void pointerPress(QPointF pos);
    void pointerMove(QPointF pos);
    void pointerRelease(QPointF pos);
    void pointerCancel();
    void cancelLongPress();
    static double velocityOf(const QList<QPair<qint64, double>> &samples);
    void deliverTap(QPointF pos);
    void deliverLongPress(QPointF pos);

    QPointer<QWidget> m_child;
    QList<ZelSwipeAction> m_leading;
    QList<ZelSwipeAction> m_trailing;
    ActionHandler m_onAction;
    QMargins m_margin;
    double m_radius;
    ZelSwipeModel m_model;
    SwipeActionsLayer *m_layer = nullptr;
    QWidget *m_moved;
    QWidget *m_shield = nullptr;
    bool m_controller = false;
    Animation m_animation;
    Pointer m_pointer;
    bool m_scrollAttached = false;
    QList<QMetaObject::Connection> m_scrollConnections;
    bool m_forwardingMenu = false;
    ViewHandle<ZelSwipeActions> m_handle{this};

    static inline QPointer<ZelSwipeActions> s_openRow;
};

} // namespace zel
