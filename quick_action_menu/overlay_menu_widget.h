#pragma once

#include "menu_animation_controller.h"
#include "menu_position_calculator.h"
#include "overlay_menu_config.h"
#include "overlay_menu_layout_delegate.h"

#include <QPointer>
#include <QWidget>

#include <coroutine>
#include <optional>
#include <vector>

class QScrollArea;

namespace qam {

class FlyingAnchorAnimation;
class MenuBackgroundOverlay;
class MenuMeasurementWidgets;
class OverlaySlotView;

// The overlay of one quick-action menu, over the whole window: it measures the
// menus, lays out the lifted anchor with the top menu above and the bottom menu
// below, flies the anchor in, scales the menus in, and plays all of it back
// when dismissed (a tap outside the entries, Escape or Back).
class OverlayMenuWidget : public QWidget
{
    Q_OBJECT
public:
    explicit OverlayMenuWidget(OverlayMenuConfig config, QWidget *parent = nullptr);
    ~OverlayMenuWidget() override;

    const OverlayMenuConfig &config() const { return m_config; }
    void setOnDismissed(std::function<void()> onDismissed);

    // Starts the overlay's life once it is in the window: after its first frame
    // it measures the anchor, then lifts it.
    void start();
    // Plays the menu out; `dismissed` follows when it is gone.
    void dismiss();
    bool isDismissing() const { return m_dismissing; }
    bool isDismissed() const { return m_dismissed; }

    // Awaits the end of the dismissal (or the overlay's end). Resumed directly,
    // not through a queued signal, which would be lost with the overlay.
    struct DismissedAwaiter
    {
        OverlayMenuWidget *overlay;
        bool await_ready() const noexcept { return overlay->m_dismissed; }
        void await_suspend(std::coroutine_handle<> handle) { overlay->m_waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };
    DismissedAwaiter waitDismissed() { return DismissedAwaiter{this}; }

    std::optional<QRectF> anchorRect() const { return m_anchorRect; }
    std::optional<QSizeF> topMenuSize() const { return m_topSize; }
    std::optional<QSizeF> bottomMenuSize() const { return m_bottomSize; }
    std::optional<MenuPositionResult> layoutResult() const { return m_result; }
    double scrollOffset() const { return m_scrollOffset; }
    bool isAnchorSlotHidden() const { return m_anchorSlotHidden; }
    bool isFlyingCopyVisible() const { return m_flyingCopyVisible; }

    MenuAnimationController *overlayVisibilityController() const { return m_visibility; }
    MenuAnimationController *anchorFlyAnimationController() const { return m_fly; }
    MenuAnimationController *topMenuScaleController() const { return m_topScale; }
    MenuAnimationController *bottomMenuScaleController() const { return m_bottomScale; }

    QScrollArea *menuArea() const { return m_menuArea; }
    MenuBackgroundOverlay *background() const { return m_background; }
    FlyingAnchorAnimation *flyingCopy() const { return m_flying; }
    // A slot's box in overlay coordinates (none while it has no view).
    std::optional<QRectF> slotRect(OverlaySlot slot) const;

Q_SIGNALS:
    // Everything has arrived: the menu takes input.
    void shown();
    // Played out (or the overlay is going away): the host removes it.
    void dismissed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void calculateInitialLayout();
    void onTopMenuMeasured(QSizeF size);
    void onBottomMenuMeasured(QSizeF size);
    void computeMenuLayout();
    void applyLayout();
    void layoutSlots();
    void runForward();
    void onFlyStatus(MenuAnimationController::Status status);
    void onFrame();
    void onAllReversed();
    void resumeWaiters();
    QPointF anchorCopyPosition() const;
    OverlayMenuLayoutDelegate delegate() const;

    OverlayMenuConfig m_config;

    MenuAnimationController *m_visibility;
    MenuAnimationController *m_fly;
    MenuAnimationController *m_topScale;
    MenuAnimationController *m_bottomScale;
    MenuTween m_topScaleTween;
    MenuTween m_bottomScaleTween;
    MenuOffsetTween m_flyOffset;
    MenuTween m_anchorScale;

    MenuBackgroundOverlay *m_background;
    FlyingAnchorAnimation *m_flying;
    QScrollArea *m_menuArea;
    QWidget *m_content;
    OverlaySlotView *m_anchorSlot;
    OverlaySlotView *m_topSlot;
    OverlaySlotView *m_bottomSlot;
    QPointer<MenuMeasurementWidgets> m_measuring;

    std::optional<QRectF> m_anchorRect;
    std::optional<QSizeF> m_topSize;
    std::optional<QSizeF> m_bottomSize;
    std::optional<MenuPositionResult> m_result;
    std::optional<OverlayMenuLayoutDelegate> m_lastDelegate;
    double m_scrollOffset = 0;
    bool m_anchorSlotHidden = true;
    bool m_flyingCopyVisible = false;
    bool m_extractRequested = false;
    bool m_dismissing = false;
    bool m_dismissed = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

} // namespace qam
