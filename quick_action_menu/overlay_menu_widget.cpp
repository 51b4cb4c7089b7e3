/*
 * Runs the menu overlay from the first measurement to its removal. start() leads to
 * calculateInitialLayout(), which records the anchor's place and picture; computeMenuLayout()
 * waits until the menu sizes are there too, applyLayout() fills the slots, and runForward() starts
 * four controllers together. Their signals drive onFrame(), which passes the current scales to the
 * slots and the flying copy. dismiss() plays the same controllers backwards, and onAllReversed()
 * tells the listeners, the host and the waiting coroutines, in that order. Several steps are
 * queued on the event loop, so a dismissal can come between them.
 */
#include "overlay_menu_widget.h"

#include "flying_anchor_animation.h"
#include "measure_size.h"
#include "menu_backdrop.h"
#include "menu_background_overlay.h"
#include "menu_measurement_widgets.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace qam {

// One slot of the menu area. At rest it shows its view itself (live, taking
// input); while it scales it paints a picture of the view instead, because a
// widget cannot be drawn scaled.
class OverlaySlotView : public QWidget
{
public:
    // The point that stays in place while the picture scales: the top menu keeps its bottom edge
    // and the bottom menu its top edge, so both seem to grow out of the anchor.
    enum class Origin { topLeft, topCenter, bottomCenter };

    OverlaySlotView(Origin origin, QWidget *parent)
        : QWidget(parent)
        , m_origin(origin)
    {
        hide();
    }

    QWidget *view() const { return m_view; }
    QSizeF naturalSize() const { return m_natural; }

    // Takes the view over as a child, so it is deleted with the slot unless it is moved out first.
    // setParent() hides a widget, and sync() shows it again only at rest.
    void adopt(QWidget *view, QSizeF natural)
    {
        m_view = view;
        m_natural = natural;
        if (view && view->parentWidget() != this) {
            view->setParent(this);
            view->move(0, 0);
        }
        sync();
    }
    QPixmap picture() const { return m_picture; }
    void setPicture(QPixmap picture) { m_picture = std::move(picture), update(); }
    void refreshPicture()
    {
        // A hidden view is not grabbed; the picture taken before stays in use.
        if (m_view && m_view->isVisible())
            m_picture = m_view->grab();
    }
    // The scale now; at rest the view itself is shown at that scale's size.
    void setScale(double scale, bool atRest)
    {
        m_scale = scale;
        m_atRest = atRest;
        sync();
    }
    void setSlotHidden(bool hidden)
    {
        m_hidden = hidden;
        sync();
    }
    bool isLive() const { return m_view && m_view->parentWidget() == this && m_view->isVisible(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_hidden || isLive() || m_picture.isNull() || m_scale <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSizeF size = m_natural * m_scale;
        QPointF at;
        switch (m_origin) {
        case Origin::topLeft:
            break;
        case Origin::topCenter:
            at = QPointF((m_natural.width() - size.width()) / 2, 0);
            break;
        case Origin::bottomCenter:
            // Natural size 200 by 100 at scale 0.5 gives 100 by 50, drawn at (50, 50): centred,
            // with the bottom edge still at 100.
            at =
                QPointF((m_natural.width() - size.width()) / 2, m_natural.height() - size.height());
            break;
        }
        p.drawPixmap(QRectF(at, size), m_picture, QRectF(m_picture.rect()));
    }

private:
    void sync()
    {
        // Only a view that is still this slot's child is touched; the anchor's content may have
        // gone back to the page.
        if (m_view && m_view->parentWidget() == this) {
            // Live means at rest and not replaced by the flying copy. The view then gets the
            // scaled size as its real size: 380 wide for a natural 760 at scale 0.5.
            const bool live = m_atRest && !m_hidden;
            if (live)
                m_view->setGeometry(QRect(QPoint(0, 0), (m_natural * m_scale).toSize()));
            m_view->setVisible(live);
        }
        update();
    }

    Origin m_origin;
    QPointer<QWidget> m_view;
    QSizeF m_natural;
    QPixmap m_picture;
    double m_scale = 0;
    bool m_atRest = false;
    bool m_hidden = false;
};

namespace {
// The menu area's content: a tap that no entry takes dismisses the menu.
class MenuAreaContent : public QWidget
{
public:
    MenuAreaContent(std::function<void()> onTap, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_onTap(std::move(onTap))
    {}

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // The press must be accepted for the release to arrive here; other buttons are passed up,
        // so Back can reach the overlay.
        event->setAccepted(event->button() == Qt::LeftButton);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        event->accept();
        if (m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

void announce(QWidget *widget, QAccessible::Event type)
{
    if (!widget)
        return;
    QAccessibleEvent event(widget, type);
    QAccessible::updateAccessibility(&event);
}
} // namespace

// Builds the children and wires the controllers; nothing is laid out until start() has run and the
// menu sizes have arrived.
OverlayMenuWidget::OverlayMenuWidget(OverlayMenuConfig config, QWidget *parent)
    : QWidget(parent)
    , m_config(std::move(config))
    , m_visibility(new MenuAnimationController(m_config.animationDurationMs, this))
    , m_fly(new MenuAnimationController(m_config.animationDurationMs, this))
    , m_topScale(new MenuAnimationController(m_config.animationDurationMs, this))
    , m_bottomScale(new MenuAnimationController(m_config.animationDurationMs, this))
    , m_topScaleTween{0, 1, m_config.topViewCurve}
    , m_bottomScaleTween{0, 1, m_config.bottomViewCurve}
    , m_anchorScale{1, 1, m_config.anchorScaleCurve}
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("QuickActionMenu"));
    auto dismissTap = [this] { dismiss(); };

    m_background = new MenuBackgroundOverlay(m_visibility, dismissTap, m_config.backdropColor,
                                             m_config.backdropOpacity, this);
    m_flying = new FlyingAnchorAnimation(this);
    m_flying->hide();

    m_menuArea = new QScrollArea(this);
    m_menuArea->setObjectName(QStringLiteral("qamMenuArea"));
    m_menuArea->setFrameShape(QFrame::NoFrame);
    m_menuArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_menuArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_menuArea->setFocusPolicy(Qt::NoFocus);
    m_menuArea->viewport()->setObjectName(QStringLiteral("qamMenuViewport"));
    m_menuArea->setStyleSheet(QStringLiteral(
        "#qamMenuArea, #qamMenuViewport, #qamMenuContent { background: transparent; }"));
    m_content = new MenuAreaContent(dismissTap);
    m_content->setObjectName(QStringLiteral("qamMenuContent"));
    m_menuArea->setWidget(m_content);
    m_menuArea->setWidgetResizable(false);
    m_menuArea->hide();
    connect(m_menuArea->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // The hidden scroll bar still drives the content, and placing the slots at each step keeps
        // the bottom menu fixed in view.
        m_scrollOffset = value;
        layoutSlots();
    });

    m_anchorSlot = new OverlaySlotView(OverlaySlotView::Origin::topLeft, m_content);
    m_topSlot = new OverlaySlotView(OverlaySlotView::Origin::bottomCenter, m_content);
    m_bottomSlot = new OverlaySlotView(OverlaySlotView::Origin::topCenter, m_content);

    // The controllers end one by one, so each status change asks whether all four have arrived;
    // only the last one passes the test.
    for (MenuAnimationController *c : {m_visibility, m_fly, m_topScale, m_bottomScale}) {
        connect(c, &MenuAnimationController::valueChanged, this, &OverlayMenuWidget::onFrame);
        connect(c, &MenuAnimationController::statusChanged, this, [this] {
            const auto all = [this](MenuAnimationController::Status s) {
                return m_visibility->status() == s && m_fly->status() == s &&
                       m_topScale->status() == s && m_bottomScale->status() == s;
            };
            // The last valueChanged comes while the status is still moving. This further call is
            // what turns the menu slots live, before focus goes to the bottom view.
            onFrame();
            if (m_dismissing && all(MenuAnimationController::Status::dismissed))
                onAllReversed();
            else if (!m_dismissing && all(MenuAnimationController::Status::completed)) {
                if (m_config.bottomView)
                    m_config.bottomView->setFocus(Qt::PopupFocusReason);
                announce(m_config.bottomView, QAccessible::PopupMenuStart);
                Q_EMIT shown();
            }
        });
    }
    connect(m_fly, &MenuAnimationController::statusChanged, this, &OverlayMenuWidget::onFlyStatus);

    m_measuring = new MenuMeasurementWidgets(
        m_config.topView, m_config.bottomView, [this](QSizeF size) { onTopMenuMeasured(size); },
        [this](QSizeF size) { onBottomMenuMeasured(size); }, this);
}

// Covers an overlay destroyed before its closing run ended: listeners still get dismissed() and
// waiting coroutines still resume, but the host's onDismissed is not called. Menu views still
// inside are deleted with the overlay.
OverlayMenuWidget::~OverlayMenuWidget()
{
    // The lifted content belongs to its anchor: never delete it with the overlay.
    if (QWidget *content = m_config.anchorChild; content && content->parentWidget() == m_anchorSlot)
        content->setParent(nullptr);
    if (!m_dismissed) {
        m_dismissed = true;
        Q_EMIT dismissed();
    }
    resumeWaiters();
}

void OverlayMenuWidget::resumeWaiters()
{
    // Emptying the list first lets a resumed coroutine destroy the overlay or wait again without
    // disturbing this loop.
    for (std::coroutine_handle<> handle : std::exchange(m_waiters, {}))
        handle.resume();
}

void OverlayMenuWidget::setOnDismissed(std::function<void()> onDismissed)
{
    m_config.onDismissed = std::move(onDismissed);
}

void OverlayMenuWidget::start()
{
    // Focus is asked for at once, so that Escape can close the overlay before the menu shows; the
    // layout waits for the events already queued.
    setFocus(Qt::PopupFocusReason);
    QTimer::singleShot(0, this, [this] { calculateInitialLayout(); });
}

// Records where the anchor is and what it looks like. Both must be read before onAnchorExtracted
// lets the host take the content out of the page.
void OverlayMenuWidget::calculateInitialLayout()
{
    QWidget *anchor = m_config.anchorKey;
    if (!anchor || !anchor->isVisible() || anchor->size().isEmpty()) {
        // Nothing to lift (the anchor is hidden or not laid out): rather than
        // an invisible layer over the window that swallows the next click, the
        // overlay goes at once.
        dismiss();
        return;
    }
    m_anchorRect = QRectF(mapFromGlobal(anchor->mapToGlobal(QPoint(0, 0))), anchor->size());
    const QPixmap picture = anchor->grab();
    m_flying->setPicture(picture);
    m_anchorSlot->setPicture(picture);
    // After the next frame the anchor leaves the page for the overlay.
    QTimer::singleShot(0, this, [this] {
        if (m_dismissing)
            return;
        // runForward() reads this flag to tell whether the content may be taken over.
        m_extractRequested = true;
        if (m_config.onAnchorExtracted)
            m_config.onAnchorExtracted();
    });
    computeMenuLayout();
}

void OverlayMenuWidget::onTopMenuMeasured(QSizeF size)
{
    if (m_topSize == size)
        return;
    m_topSize = size;
    computeMenuLayout();
}

void OverlayMenuWidget::onBottomMenuMeasured(QSizeF size)
{
    if (m_bottomSize == size)
        return;
    m_bottomSize = size;
    computeMenuLayout();
}

// Called whenever one of its inputs arrives, in whatever order; the call that finds the last one
// does the work. A bottom size is required, a top size only when there is a top view.
void OverlayMenuWidget::computeMenuLayout()
{
    if (m_dismissing || !m_anchorRect || !m_bottomSize || (m_config.topView && !m_topSize))
        return;
    const MenuPositionCalculator calculator(QSizeF(size()), m_config.padding, m_config.topAlignment,
                                            m_config.bottomAlignment);
    const MenuPositionResult result =
        calculator.calculate(*m_anchorRect, *m_bottomSize, m_topSize.value_or(QSizeF(0, 0)));
    if (m_result && *m_result == result)
        return;
    const bool first = !m_result;
    m_result = result;
    // Start and end are the same until runForward() can read the slot's real position.
    m_flyOffset = {m_anchorRect->topLeft(), m_anchorRect->topLeft(), m_config.anchorFlightCurve};
    // An anchor 760 wide shown at 380 ends at scale 0.5; a zero width gives 1 and avoids the
    // division.
    m_anchorScale = {
        1.0, m_anchorRect->width() > 0 ? result.anchorSize.width() / m_anchorRect->width() : 1.0,
        m_config.anchorScaleCurve};
    applyLayout();
    if (first)
        QTimer::singleShot(0, this, [this] { runForward(); });
}

void OverlayMenuWidget::applyLayout()
{
    const MenuPositionResult &r = *m_result;
    // The measured views move from the measuring column into their slots.
    if (m_measuring) {
        if (m_config.topView) {
            // Leaving its MeasureSize box ends the measuring of the view, since measure() ignores
            // a child with another parent.
            m_topSlot->adopt(m_config.topView, *m_topSize);
            m_topSlot->refreshPicture();
        }
        if (m_config.bottomView) {
            m_bottomSlot->adopt(m_config.bottomView, *m_bottomSize);
            m_bottomSlot->refreshPicture();
        }
        m_measuring->hide();
        // This may run inside a callback of one of the column's MeasureSize boxes, so the column
        // must outlive that call.
        m_measuring->deleteLater();
        m_measuring = nullptr;
    }
    m_menuArea->setGeometry(r.menuRect.toAlignedRect());
    m_content->setFixedSize(r.contentSize.toSize());
    m_menuArea->show();
    m_menuArea->raise();
    // Forces layoutSlots() to place the slots even when the compared fields are unchanged.
    m_lastDelegate.reset();
    layoutSlots();
    onFrame();
}

OverlayMenuLayoutDelegate OverlayMenuWidget::delegate() const
{
    const MenuPositionResult &r = *m_result;
    OverlayMenuLayoutDelegate d;
    d.anchorX = r.anchorOffset.x();
    d.anchorY = r.anchorOffset.y();
    d.anchorNaturalSize = m_anchorRect->size();
    d.anchorSize = r.anchorSize;
    d.topAlignment = m_config.topAlignment;
    d.bottomAlignment = m_config.bottomAlignment;
    d.topSize = m_topSize.value_or(QSizeF(0, 0));
    d.bottomSize = m_bottomSize.value_or(QSizeF(0, 0));
    d.scrollOffset = m_scrollOffset;
    d.stickyBehavior = m_config.stickyBehavior;
    d.contentHeight = r.contentSize.height();
    d.viewportHeight = r.menuRect.height();
    d.scrollMode = r.scrollMode;
    d.padding = m_config.padding;
    return d;
}

void OverlayMenuWidget::layoutSlots()
{
    if (!m_result)
        return;
    const OverlayMenuLayoutDelegate d = delegate();
    if (m_lastDelegate && !d.shouldRelayout(*m_lastDelegate))
        return;
    m_lastDelegate = d;
    const auto placed = d.performLayout(true, bool(m_config.topView), bool(m_config.bottomView));
    auto place = [](OverlaySlotView *slot, const std::optional<QRectF> &rect) {
        if (!rect)
            return;
        slot->setGeometry(rect->toAlignedRect());
        slot->show();
    };
    place(m_anchorSlot, placed.anchor);
    place(m_topSlot, placed.top);
    place(m_bottomSlot, placed.bottom);
    // In scroll mode the anchor can pass under the pinned bottom menu, so the menus go on top.
    m_topSlot->raise();
    m_bottomSlot->raise();
}

// Runs a turn after the first layout, when the slots have their geometry and the host may have
// hidden the anchor's content.
void OverlayMenuWidget::runForward()
{
    if (m_dismissing || !m_result)
        return;
    if (m_result->scrollMode)
        m_scrollOffset = m_menuArea->verticalScrollBar()->value();
    // The anchor itself moves in only when it left the page; otherwise its
    // picture stands in for it.
    QWidget *content = m_config.anchorChild;
    if (content && m_extractRequested && content->isHidden())
        m_anchorSlot->adopt(content, m_anchorRect->size());
    m_flyOffset = {m_anchorRect->topLeft(), anchorCopyPosition(), m_config.anchorFlightCurve};
    // Taken before the controllers start, so that the first frames can already fade the blur in.
    m_background->setBackdrop(renderBlurredBackdrop(parentWidget() ? parentWidget() : this,
                                                    m_config.blurSigmaX, m_config.blurSigmaY));
    m_visibility->forward();
    m_fly->forward();
    m_topScale->forward();
    m_bottomScale->forward();
}

// The end of the flight in overlay coordinates. mapTo() takes the scroll position into account;
// before the layout the anchor's own place serves.
QPointF OverlayMenuWidget::anchorCopyPosition() const
{
    if (!m_result || !m_anchorSlot->isVisible())
        return m_anchorRect ? m_anchorRect->topLeft() : QPointF();
    return QPointF(m_anchorSlot->mapTo(this, QPoint(0, 0)));
}

std::optional<QRectF> OverlayMenuWidget::slotRect(OverlaySlot slot) const
{
    const OverlaySlotView *view = slot == OverlaySlot::anchor ? m_anchorSlot
                                  : slot == OverlaySlot::top  ? m_topSlot
                                                              : m_bottomSlot;
    // The anchor slot counts even without a view, since its picture can stand for it; a menu slot
    // does not.
    if (!m_result || !view->isVisible() || (slot != OverlaySlot::anchor && !view->view()))
        return std::nullopt;
    return QRectF(QPointF(view->mapTo(this, QPoint(0, 0))), QSizeF(view->size()));
}

// Swaps the flying copy and the anchor slot, so that the anchor is not seen twice: the copy shows
// during the flight in either direction, the slot at its ends.
void OverlayMenuWidget::onFlyStatus(MenuAnimationController::Status status)
{
    const bool moving = status == MenuAnimationController::Status::forward ||
                        status == MenuAnimationController::Status::reverse;
    m_flyingCopyVisible = moving;
    m_anchorSlotHidden = moving;
    m_flying->setVisible(moving);
    m_flying->raise();
    m_anchorSlot->setSlotHidden(moving);
}

// Recomputes everything from all controllers, so any of their signals may call it, and repeated
// calls do no harm. A slot can be live only at completed; in reverse it falls back to its picture
// at once.
void OverlayMenuWidget::onFrame()
{
    using S = MenuAnimationController::Status;
    const double fly = m_fly->value();
    m_flying->setFrame(m_flyOffset.at(fly), m_anchorScale.at(fly));
    m_anchorSlot->setScale(m_anchorScale.at(fly), m_fly->status() == S::completed);
    m_topSlot->setScale(m_topScaleTween.at(m_topScale->value()),
                        m_topScale->status() == S::completed);
    m_bottomSlot->setScale(m_bottomScaleTween.at(m_bottomScale->value()),
                           m_bottomScale->status() == S::completed);
}

// May come at any stage: before the layout the reverse has nothing to play and ends on a later
// turn, and halfway through the opening it turns back from the current values. Further calls do
// nothing.
void OverlayMenuWidget::dismiss()
{
    if (m_dismissing || m_dismissed)
        return;
    m_dismissing = true;
    if (m_result)
        announce(m_config.bottomView, QAccessible::PopupMenuEnd);
    // The views may have changed since they arrived (a hover, a selection):
    // the pictures that play out show them as they are now.
    m_anchorSlot->refreshPicture();
    // Grabbing must come before the reverse() calls: their status change makes sync() hide the
    // views, and a hidden view can no longer be grabbed.
    m_topSlot->refreshPicture();
    m_bottomSlot->refreshPicture();
    // A live view was just grabbed by refreshPicture(): the copy flies with that.
    if (m_anchorSlot->isLive())
        m_flying->setPicture(m_anchorSlot->picture());
    // The menu area may have been scrolled since the opening, so the point the copy leaves from is
    // read again.
    if (m_anchorRect)
        m_flyOffset = {m_anchorRect->topLeft(), anchorCopyPosition(), m_config.anchorFlightCurve};
    setFocus(Qt::PopupFocusReason);
    m_visibility->reverse();
    m_topScale->reverse();
    m_bottomScale->reverse();
    m_fly->reverse();
}

void OverlayMenuWidget::onAllReversed()
{
    if (m_dismissed)
        return;
    // Set before the signal, so that the destructor does not emit dismissed() a second time.
    m_dismissed = true;
    Q_EMIT dismissed();
    // The host may delete the overlay inside onDismissed; the destructor has then resumed the
    // waiters, and no member may be touched.
    QPointer<OverlayMenuWidget> self(this);
    if (m_config.onDismissed)
        m_config.onDismissed();
    // Whoever waits learns of it once the host has taken the overlay away.
    if (self)
        resumeWaiters();
}

// Keys that the focused menu view does not take travel up to here, so Escape can close the menu
// from there too.
void OverlayMenuWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        event->accept();
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OverlayMenuWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // The mouse's back button goes back: here that closes the menu.
    if (event->button() == Qt::BackButton) {
        event->accept();
        dismiss();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void OverlayMenuWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_background->setGeometry(rect());
    m_flying->setGeometry(rect());
    if (m_result && !m_dismissing) {
        // The window changed size while the menu is shown: place it again at once.
        const MenuPositionCalculator calculator(QSizeF(size()), m_config.padding);
        // Stored without the comparison computeMenuLayout() makes: results that differ only in
        // menuRect count as equal, and a resize can change just that.
        m_result =
            calculator.calculate(*m_anchorRect, *m_bottomSize, m_topSize.value_or(QSizeF(0, 0)));
        applyLayout();
    }
}

} // namespace qam
