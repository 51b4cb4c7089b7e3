/*
 * Slides a list row sideways under a finger or pen to uncover action buttons, and passes the
 * chosen action to a handler. Touch and tablet events go to pointerPress, pointerMove and
 * pointerRelease, which tell taps, long presses and drags apart; drags go on to m_model, which
 * works out the offset and how a release ends. setOffset puts an offset on screen and animateTo
 * moves it there over time. The rows share s_openRow, so opening one closes another.
 * ensureController has to run before dragUpdate, dragEnd or animateTo do anything, and
 * releaseController returns the row to rest.
 */
#include "zel_swipe_actions.h"

#include "row_menu_popup.h"
#include "smart_list.h"
#include "smart_list_controller_base.h"
#include "smart_scroll_controller.h"
#include "swipe_action_button.h"
#include "swipe_actions_layer.h"
#include "utils/clock.h"
#include "zel_media_query.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTabletEvent>
#include <QTouchEvent>

#include <cmath>

namespace zel {

namespace {

// Not owned. Animations and presses keep a pointer to the clock they began with, so a replaced
// clock must outlive them.
Clock *g_clock = nullptr;
// One sink for the whole process, built on first use; the reference lets the setter and haptic
// reach the same object.
ZelSwipeActions::HapticSink &hapticSink()
{
    static ZelSwipeActions::HapticSink sink;
    return sink;
}

// The standard easing of the design system: cubic (0.2, 0.0, 0.0, 1.0).
const QEasingCurve &standardCurve()
{
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.2, 0.0), QPointF(0.0, 1.0), QPointF(1.0, 1.0));
        return c;
    }();
    return curve;
}

// The row as it moves: an opaque card under the content while it is away from
// rest, so the strip behind never shows through.
class SwipeMovedRow : public ZelWidget
{
public:
    SwipeMovedRow(const QMargins &margin, double radius, QWidget *parent)
        : ZelWidget(parent)
        , m_margin(margin)
        , m_radius(radius)
    {
        setObjectName(QStringLiteral("zel-swipe-child"));
    }
    void setPanel(bool on)
    {
        // setOffset calls this for each step of a movement, so a repaint is asked for only when
        // the state flips.
        if (on != m_panel) {
            m_panel = on;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_panel)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The same margin is taken off the action layer's rectangle, so the card and the strip
        // under it have matching edges.
        shape.addRoundedRect(QRectF(rect().marginsRemoved(m_margin)), m_radius, m_radius);
        p.fillPath(shape, zel().surface.q());
    }

private:
    QMargins m_margin;
    double m_radius;
    bool m_panel = false;
};

// Over an open row: a press closes the row and goes no further.
class SwipeShield : public QWidget
{
public:
    SwipeShield(std::function<void()> onTap, QWidget *parent)
        : QWidget(parent)
        , m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("zel-swipe-shield"));
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    // Accepting the press makes the shield receive the matching release and keeps the press from
    // going on to the parent widgets.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        // The row closes on the release, and only inside the shield; a press dragged off it leaves
        // the row open.
        if (rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }

private:
    std::function<void()> m_onTap;
};

// The row for screen readers: one element, named by the row, with one custom
// action per swipe action; while the row is open its buttons are its children.
class SwipeActionsAccessible : public QAccessibleWidget
{
public:
    explicit SwipeActionsAccessible(ZelSwipeActions *row)
        : QAccessibleWidget(row, QAccessible::ListItem)
    {}
    ZelSwipeActions *row() const { return static_cast<ZelSwipeActions *>(widget()); }

    QStringList actionNames() const override
    {
        QStringList names;
        for (const auto &a : row()->allActions())
            names << a.label;
        return names;
    }
    void doAction(const QString &name) override
    {
        // Actions are found by their label, the name given to assistive tools. When two share a
        // label, the first in allActions runs.
        for (const auto &a : row()->allActions()) {
            if (a.label == name) {
                row()->runAction(a, ZelSwipeTrigger::a11y);
                return;
            }
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    // The offset is checked as well as the layer, because the layer stays in memory, hidden, after
    // the row has closed.
    QList<SwipeActionButton *> buttons() const
    {
        return row()->offset() != 0 && row()->actionsLayer() ? row()->actionsLayer()->shownButtons()
                                                             : QList<SwipeActionButton *>();
    }
    int childCount() const override { return int(buttons().size()); }
    // An index outside the present buttons, such as one asked for after the row closed, gives
    // null.
    QAccessibleInterface *child(int index) const override
    {
        const auto shown = buttons();
        return index >= 0 && index < shown.size()
                   ? QAccessible::queryAccessibleInterface(shown[index])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        return int(buttons().indexOf(qobject_cast<SwipeActionButton *>(child->object())));
    }
};

// Qt asks installed factories about an object's class and then its base classes; null for other
// names leaves those objects to their usual interfaces.
QAccessibleInterface *swipeActionsFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("zel::ZelSwipeActions") && object && object->isWidgetType())
        return new SwipeActionsAccessible(static_cast<ZelSwipeActions *>(object));
    return nullptr;
}

} // namespace

QString swipeTriggerName(ZelSwipeTrigger trigger)
{
    switch (trigger) {
    case ZelSwipeTrigger::swipe:
        return QStringLiteral("swipe");
    case ZelSwipeTrigger::fullSwipe:
        return QStringLiteral("fullSwipe");
    case ZelSwipeTrigger::menu:
        return QStringLiteral("menu");
    case ZelSwipeTrigger::a11y:
        return QStringLiteral("a11y");
    }
    return {};
}

ZelSwipeActions::ZelSwipeActions(QWidget *child, QList<ZelSwipeAction> leading,
                                 QList<ZelSwipeAction> trailing, ActionHandler onAction,
                                 QMargins margin, double radius, QWidget *parent)
    : ZelWidget(parent)
    , m_child(child)
    , m_leading(std::move(leading))
    , m_trailing(std::move(trailing))
    , m_onAction(std::move(onAction))
    , m_margin(margin)
    , m_radius(radius)
    , m_model(int(m_leading.size()), int(m_trailing.size()))
{
    // A static's initialiser runs once, so the factory is installed with the first row and not
    // again for later ones.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&swipeActionsFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    // The action buttons and the shield are made when the row first opens:
    // a list builds many rows and most are never swiped.
    m_moved = new SwipeMovedRow(margin, radius, this);
    // Changing a widget's parent hides it, so the content must be shown again. From here the
    // moving card owns it.
    if (m_child) {
        m_child->setParent(m_moved);
        m_child->show();
    }
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&ZelPlatformSettings::instance(), &ZelPlatformSettings::changed, this, [this] {
        // A row caught mid-animation when motion is turned off jumps to its end.
        if (isAnimating() && !ZelMediaQuery::animationsEnabled(this)) {
            // With animations off, animateTo takes its immediate branch, so the row still passes
            // through the normal end of a move.
            const double target = m_animation.to;
            stopAnimation();
            animateTo(target);
        }
    });
}

// The timers' callbacks capture this row, so both timers are cancelled before it goes, and
// s_openRow must not be left pointing at it.
ZelSwipeActions::~ZelSwipeActions()
{
    detachScroll();
    stopAnimation();
    cancelLongPress();
    if (s_openRow == this)
        s_openRow = nullptr;
}

ZelSwipeActions *ZelSwipeActions::openRow()
{
    return s_openRow;
}

void ZelSwipeActions::setClock(Clock *clock)
{
    g_clock = clock;
}

Clock &ZelSwipeActions::clock()
{
    return g_clock ? *g_clock : Clock::system();
}

void ZelSwipeActions::setHapticSink(HapticSink sink)
{
    hapticSink() = std::move(sink);
}

void ZelSwipeActions::setActions(QList<ZelSwipeAction> leading, QList<ZelSwipeAction> trailing)
{
    // Setting equal lists again costs no rebuild, so a list may call this at every refresh of its
    // rows.
    if (leading == m_leading && trailing == m_trailing)
        return;
    m_leading = std::move(leading);
    m_trailing = std::move(trailing);
    m_model.setCounts(int(m_leading.size()), int(m_trailing.size()));
    rebuild();
}

bool ZelSwipeActions::hasHeightForWidth() const
{
    return m_child;
}

int ZelSwipeActions::heightForWidth(int width) const
{
    if (!m_child)
        return 0;
    // A content whose height depends on its width is asked for that height; another gives its size
    // hint. Either way the content's minimum height is the floor.
    const int h = m_child->hasHeightForWidth() ? m_child->heightForWidth(width)
                                               : m_child->sizeHint().height();
    return std::max(h, m_child->minimumHeight());
}

QSize ZelSwipeActions::sizeHint() const
{
    return m_child ? m_child->sizeHint() : QSize(0, 0);
}

QSize ZelSwipeActions::minimumSizeHint() const
{
    return m_child ? QSize(0, m_child->minimumSizeHint().height()) : QSize(0, 0);
}

void ZelSwipeActions::resizeEvent(QResizeEvent *)
{
    // The model learns the new width before its offset is read back at the end, where setOffset
    // also gives the moving card its new size.
    m_model.setWidth(width());
    if (m_layer)
        m_layer->setGeometry(rect().marginsRemoved(m_margin));
    if (m_shield)
        m_shield->setGeometry(QRect(QPoint(0, 0), size()));
    if (m_child)
        m_child->setGeometry(QRect(QPoint(0, 0), size()));
    setOffset(m_model.offset());
}

// The state of the row -------------------------------------------------------

void ZelSwipeActions::ensureController()
{
    // A row that is already open or moving keeps its offset; only a row at rest starts from 0.
    if (m_controller)
        return;
    m_controller = true;
    m_model.setOffset(0);
}

// Ends a closing move, or a drag that came to nothing. The model is reset before rebuild, which
// then applies offset 0 and hides the layer and the shield. s_openRow is cleared only if it still
// names this row, since another row may have taken it while this one was closing.
void ZelSwipeActions::releaseController()
{
    detachScroll();
    stopAnimation();
    m_controller = false;
    m_model.setOffset(0);
    m_model.clearFlags();
    if (s_openRow == this)
        s_openRow = nullptr;
    rebuild();
}

// A positive offset uncovers the leading actions and a negative one the trailing actions, whatever
// the text direction. Only the card's position is multiplied by dir(): an offset of 72 puts it at
// x = 72 when dir() is 1, and at x = -72 when it is -1.
void ZelSwipeActions::setOffset(double offset)
{
    m_model.setOffset(offset);
    m_moved->setGeometry(QRect(QPoint(int(std::lround(offset * dir())), 0), size()));
    const bool leadingSide = offset > 0;
    // A closed row shows no actions: their buttons are made when it first
    // opens, not for every row a list builds.
    if (offset != 0) {
        // One layer serves both sides, so it is handed the side's list along with the offset each
        // time.
        ensureLayer()->setState(offset, leadingSide ? m_leading : m_trailing, leadingSide,
                                m_model.armed());
        m_layer->show();
    } else if (m_layer) {
        m_layer->hide();
    }
    static_cast<SwipeMovedRow *>(m_moved)->setPanel(offset != 0);
}

SwipeActionsLayer *ZelSwipeActions::ensureLayer()
{
    if (!m_layer) {
        m_layer = new SwipeActionsLayer(
            m_radius, [this](const ZelSwipeAction &a) { onTapAction(a); }, this);
        m_layer->setGeometry(rect().marginsRemoved(m_margin));
        // Below the moving card, which slides away to uncover it.
        m_layer->stackUnder(m_moved);
    }
    return m_layer;
}

void ZelSwipeActions::rebuild()
{
    setOffset(m_model.offset());
    // A running animation keeps the shield away, so the code that ends a move to an open position
    // has to call rebuild again to bring it up.
    const bool shield = m_controller && m_model.offset() != 0 && !isAnimating();
    if (shield) {
        if (!m_shield) {
            // It belongs to the moving card: it covers the card, not the buttons.
            m_shield = new SwipeShield([this] { close(); }, m_moved);
            m_shield->setGeometry(QRect(QPoint(0, 0), size()));
        }
        m_shield->show();
        m_shield->raise();
    } else if (m_shield) {
        m_shield->hide();
    }
    update();
}

// Does nothing for a row at rest, so scroll signals and other rows may call it freely. During a
// closing move it starts the animation again from the current offset.
void ZelSwipeActions::close()
{
    if (!m_controller)
        return;
    m_model.clearFlags();
    animateTo(0);
}

void ZelSwipeActions::showOpen(bool leadingSide)
{
    const auto &side = leadingSide ? m_leading : m_trailing;
    if (side.isEmpty())
        return;
    if (s_openRow && s_openRow != this)
        s_openRow->close();
    // Set after the other row's close: with animations off that close reaches releaseController at
    // once, which clears s_openRow.
    s_openRow = this;
    ensureController();
    // A timer left running would overwrite the offset set below at its next tick.
    stopAnimation();
    const double reveal = ZelSwipeModel::revealWidth(int(side.size()));
    m_model.clearFlags(); // the next drag start reads them from the offset
    setOffset(leadingSide ? reveal : -reveal);
    attachScroll();
    rebuild();
}

void ZelSwipeActions::animateTo(double target)
{
    if (!m_controller)
        return;
    stopAnimation();
    // Without animation, or when already at the target, the end state is applied at once. A target
    // of 0 releases the row; any other needs rebuild for the shield.
    if (!ZelMediaQuery::animationsEnabled(this) || m_model.offset() == target) {
        setOffset(target);
        if (target != 0)
            rebuild();
        else
            releaseController();
        return;
    }
    m_animation.from = m_model.offset();
    m_animation.to = target;
    // The clock is kept with the animation so that tick and stopAnimation use the one that issued
    // the timer, even if setClock is called meanwhile.
    m_animation.clock = &clock();
    m_animation.startMs = m_animation.clock->monotonicMs();
    m_animation.timer = m_animation.clock->startTimer(kFrameMs, [this] { tick(); });
    rebuild(); // no shield while moving
}

void ZelSwipeActions::tick()
{
    // This timer has fired, so its id is dropped before anything below can try to cancel it.
    m_animation.timer = 0;
    Clock &timeSource = *m_animation.clock;
    // Progress comes from elapsed time, not from a count of frames, so late ticks skip ahead and
    // the move still ends on time. Going from -100 to 0, a curve value of 0.8 gives -20.
    const double t =
        std::clamp(double(timeSource.monotonicMs() - m_animation.startMs) / kSettleMs, 0.0, 1.0);
    const double value = m_animation.from +
                         (m_animation.to - m_animation.from) * standardCurve().valueForProgress(t);
    // The last step uses the target itself, not the computed value, because animateTo compares
    // offsets for exact equality.
    setOffset(t >= 1 ? m_animation.to : value);
    if (t < 1) {
        m_animation.timer = timeSource.startTimer(kFrameMs, [this] { tick(); });
        return;
    }
    if (m_animation.to != 0)
        rebuild();
    else
        releaseController();
}

void ZelSwipeActions::stopAnimation()
{
    if (m_animation.timer && m_animation.clock)
        m_animation.clock->cancelTimer(m_animation.timer);
    m_animation.timer = 0;
}

void ZelSwipeActions::haptic(Haptic kind)
{
    if (hapticSink())
        hapticSink()(kind);
}

// Drags ----------------------------------------------------------------------

void ZelSwipeActions::dragStart()
{
    if (!m_model.hasActions())
        return;
    // The other row closes before this one takes s_openRow, in the same order as in showOpen.
    if (s_openRow && s_openRow != this)
        s_openRow->close();
    s_openRow = this;
    ensureController();
    // A row caught while settling stops where it is, and the drag goes on from that offset.
    stopAnimation();
    m_model.dragStart();
    rebuild();
}

void ZelSwipeActions::dragUpdate(double delta)
{
    // Without a controller there was no accepted dragStart, so the movement is dropped.
    if (!m_controller)
        return;
    const auto feedback = m_model.dragUpdate(delta, dir());
    if (feedback.selectionClick)
        haptic(Haptic::selectionClick);
    if (feedback.mediumImpact)
        haptic(Haptic::mediumImpact);
    setOffset(m_model.offset());
}

void ZelSwipeActions::dragEnd(double velocity)
{
    if (!m_controller)
        return;
    const auto outcome = m_model.dragEnd(velocity, dir());
    switch (outcome.kind) {
    case ZelSwipeModel::Release::rest:
        releaseController();
        return;
    case ZelSwipeModel::Release::fullSwipe: {
        const auto &side = outcome.leadingSide ? m_leading : m_trailing;
        // A copy, because the handler may call setActions and replace the list that side refers
        // to.
        const ZelSwipeAction action = side.first();
        animateTo(0);
        // The handler comes last: the row is already closing by then, and none of its members are
        // used after the call.
        if (m_onAction)
            m_onAction(action, ZelSwipeTrigger::fullSwipe);
        return;
    }
    case ZelSwipeModel::Release::open:
        // Attached before the animation, so scrolling while the row is still opening closes it
        // too.
        attachScroll();
        animateTo(outcome.target);
        return;
    case ZelSwipeModel::Release::close:
        animateTo(0);
        return;
    }
}

void ZelSwipeActions::onTapAction(const ZelSwipeAction &action)
{
    // The row starts to close before the handler runs, so the handler meets a closing or closed
    // row.
    close();
    if (m_onAction)
        m_onAction(action, ZelSwipeTrigger::swipe);
}

// Used for menu entries and accessibility actions, which can run on a closed row; the offset is
// left as it is.
void ZelSwipeActions::runAction(const ZelSwipeAction &action, ZelSwipeTrigger trigger)
{
    if (m_onAction)
        m_onAction(action, trigger);
}

// Scrolling closes an open row -------------------------------------------------

void ZelSwipeActions::attachScroll()
{
    if (m_scrollAttached)
        return;
    // Set even when the walk finds nothing to watch, so it is not repeated until detachScroll
    // clears the flag.
    m_scrollAttached = true;
    const auto onScroll = [this] { close(); };
    // Only the nearest scrolling ancestor is watched. A SmartList without a controller still ends
    // the walk, with no connection made.
    for (QWidget *p = parentWidget(); p; p = p->parentWidget()) {
        if (auto *list = qobject_cast<SmartList *>(p)) {
            if (list->controller())
                m_scrollConnections << connect(list->controller()->scrollController(),
                                               &SmartScrollController::changed, this, onScroll);
            return;
        }
        if (auto *area = qobject_cast<QAbstractScrollArea *>(p)) {
            m_scrollConnections << connect(area->verticalScrollBar(), &QScrollBar::valueChanged,
                                           this, onScroll)
                                << connect(area->horizontalScrollBar(), &QScrollBar::valueChanged,
                                           this, onScroll);
            return;
        }
    }
}

void ZelSwipeActions::detachScroll()
{
    for (const auto &c : std::as_const(m_scrollConnections))
        disconnect(c);
    m_scrollConnections.clear();
    m_scrollAttached = false;
}

// Touch and pen input ------------------------------------------------------------

bool ZelSwipeActions::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto *touch = static_cast<QTouchEvent *>(event);
        if (event->type() == QEvent::TouchCancel) {
            pointerCancel();
            return true;
        }
        // A row without actions leaves touches to its content.
        if (event->type() == QEvent::TouchBegin && !m_model.hasActions()) {
            event->ignore();
            return false;
        }
        const auto &points = touch->points();
        if (points.isEmpty())
            return true;
        if (event->type() == QEvent::TouchBegin) {
            pointerPress(points.first().position());
            // Stored after pointerPress, which resets the whole pointer state and would wipe the
            // id.
            m_pointer.touchId = points.first().id();
            return true;
        }
        // Only the finger that began the touch is followed; points with other ids are passed over.
        for (const auto &point : points) {
            if (point.id() != m_pointer.touchId)
                continue;
            if (point.state() == QEventPoint::State::Released)
                pointerRelease(point.position());
            else
                pointerMove(point.position());
        }
        // The touch ended without the followed finger being reported as released, so its press is
        // dropped and a drag closes the row.
        if (event->type() == QEvent::TouchEnd && m_pointer.active)
            pointerCancel();
        return true;
    }
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease: {
        auto *tablet = static_cast<QTabletEvent *>(event);
        if (event->type() == QEvent::TabletPress) {
            // Only the pen's tip starts a press, which Qt reports as the left button.
            if (!m_model.hasActions() || tablet->button() != Qt::LeftButton) {
                event->ignore();
                return false;
            }
            pointerPress(tablet->position());
        } else if (!m_pointer.active) {
            event->ignore();
            return false;
        } else if (event->type() == QEvent::TabletMove) {
            pointerMove(tablet->position());
        } else {
            pointerRelease(tablet->position());
        }
        // Accepting the event keeps Qt from sending a mouse event made from the same pen movement.
        event->accept();
        return true;
    }
    case QEvent::LayoutDirectionChange:
        // The offset keeps its meaning but dir() may have changed sign, so the card is placed
        // again.
        setOffset(m_model.offset());
        break;
    default:
        break;
    }
    return ZelWidget::event(event);
}

void ZelSwipeActions::pointerPress(QPointF pos)
{
    // Must precede the reset below, which would lose the timer's id and leave it running.
    cancelLongPress();
    m_pointer = Pointer{};
    m_pointer.active = true;
    m_pointer.start = m_pointer.last = pos;
    m_pointer.clock = &clock();
    m_pointer.longPress = m_pointer.clock->startTimer(kLongPressMs, [this] {
        m_pointer.longPress = 0;
        if (!m_pointer.active || m_pointer.dragging || m_pointer.notATap)
            return;
        // Set before the menu is delivered, so that lifting the finger afterwards does not count
        // as a tap as well.
        m_pointer.notATap = true;
        deliverLongPress(m_pointer.start);
    });
}

void ZelSwipeActions::pointerMove(QPointF pos)
{
    if (!m_pointer.active)
        return;
    if (!m_pointer.dragging) {
        const QPointF moved = pos - m_pointer.start;
        // A drag needs more than the slop sideways and more movement sideways than up or down.
        // With a slop of 10, (12, 5) starts one; (12, 20) does not, but it does rule out a tap. A
        // later move can still become a drag once x overtakes y.
        const bool horizontal =
            std::abs(moved.x()) > kTouchSlop && std::abs(moved.x()) > std::abs(moved.y());
        if (!horizontal) {
            if (std::abs(moved.y()) > kTouchSlop)
                m_pointer.notATap = true;
            return;
        }
        m_pointer.notATap = true;
        m_pointer.dragging = true;
        cancelLongPress();
        // The drag begins where it was recognised: the slop does not move the row.
        m_pointer.last = pos;
        m_pointer.samples = {{m_pointer.clock->monotonicMs(), pos.x()}};
        dragStart();
        return;
    }
    const double delta = pos.x() - m_pointer.last.x();
    m_pointer.last = pos;
    const qint64 now = m_pointer.clock->monotonicMs();
    m_pointer.samples.append({now, pos.x()});
    // Old samples are dropped so the speed reflects the end of the movement. Two are kept whatever
    // their age, because velocityOf needs a pair.
    while (m_pointer.samples.size() > 2 &&
           now - m_pointer.samples.first().first > kVelocityWindowMs)
        m_pointer.samples.removeFirst();
    dragUpdate(delta);
}

// Pixels per second between the first and last sample: from x 50 at 1000 ms to x 10 at 1080 ms is
// -40 over 80 ms, or -500. Fewer than two samples, or no time between them, give 0.
double ZelSwipeActions::velocityOf(const QList<QPair<qint64, double>> &samples)
{
    if (samples.size() < 2)
        return 0;
    const qint64 dt = samples.last().first - samples.first().first;
    return dt > 0 ? (samples.last().second - samples.first().second) * 1000.0 / double(dt) : 0;
}

void ZelSwipeActions::pointerRelease(QPointF pos)
{
    if (!m_pointer.active)
        return;
    cancelLongPress();
    if (m_pointer.dragging) {
        // The last move may not have been reported before the release.
        if (pos.x() != m_pointer.last.x())
            pointerMove(pos);
        const double velocity = velocityOf(m_pointer.samples);
        // The pointer state is cleared before dragEnd, which may call the action handler, so that
        // code finds no press still in progress.
        m_pointer = Pointer{};
        dragEnd(velocity);
        return;
    }
    const bool tap = !m_pointer.notATap;
    m_pointer = Pointer{};
    if (tap)
        deliverTap(pos);
}

void ZelSwipeActions::cancelLongPress()
{
    if (m_pointer.longPress && m_pointer.clock)
        m_pointer.clock->cancelTimer(m_pointer.longPress);
    m_pointer.longPress = 0;
}

void ZelSwipeActions::pointerCancel()
{
    cancelLongPress();
    const bool dragging = m_pointer.dragging;
    m_pointer = Pointer{};
    // A cancelled drag closes the row however far it went. It does not go through dragEnd, so no
    // action can fire.
    if (dragging)
        close();
}

void ZelSwipeActions::deliverTap(QPointF pos)
{
    // Guarded because the press may delete the widget it is sent to. On an open row the target can
    // be the shield or an action button, which is how touch reaches them.
    QPointer<QWidget> target = childAt(pos.toPoint());
    if (!target)
        return;
    const QPointF local = target->mapFrom(this, pos);
    const QPointF global = mapToGlobal(pos);
    QMouseEvent press(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    if (!target)
        return;
    // The left button is named as the cause but is no longer among the held buttons, as in a real
    // release.
    QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

void ZelSwipeActions::deliverLongPress(QPointF pos)
{
    QWidget *target = childAt(pos.toPoint());
    if (!target)
        target = this;
    // Sent as a mouse menu, so that a content which ignores it leads contextMenuEvent to the row's
    // own actions and not to its keyboard branch.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, target->mapFrom(this, pos.toPoint()),
                           mapToGlobal(pos.toPoint()));
    QCoreApplication::sendEvent(target, &menu);
}

// Keyboard and menus ---------------------------------------------------------------

void ZelSwipeActions::contextMenuEvent(QContextMenuEvent *event)
{
    // From the keyboard the row itself has focus: its content's menu comes
    // first; a content without one leaves the event to the row.
    if (event->reason() == QContextMenuEvent::Keyboard && m_child && !m_forwardingMenu) {
        // A content that ignores the forwarded event lets it travel up to this row again. The flag
        // sends that second call to the actions menu; without it the row would forward forever.
        m_forwardingMenu = true;
        const QPoint at = m_child->rect().center();
        QContextMenuEvent forwarded(QContextMenuEvent::Keyboard, at, m_child->mapToGlobal(at));
        QCoreApplication::sendEvent(m_child, &forwarded);
        m_forwardingMenu = false;
        event->accept();
        return;
    }
    if (allActions().isEmpty()) {
        // Ignoring the event lets the widgets above the row offer their own menu.
        event->ignore();
        return;
    }
    showActionsMenu(event->globalPos());
    event->accept();
}

void ZelSwipeActions::showActionsMenu(QPoint globalPos)
{
    QList<RowMenuPopup::Entry> entries;
    // The popup is a child window of the row and keeps these entries.
    const auto self = m_handle.weak();
    for (const auto &action : allActions()) {
        entries.append({action.label,
                        [self, action] {
                            // The entry holds a weak handle and a copy of the action, so choosing
                            // it after the row is gone does nothing.
                            if (auto *row = ViewHandle<ZelSwipeActions>::get(self))
                                row->runAction(action, ZelSwipeTrigger::menu);
                        },
                        action.icon, false});
    }
    RowMenuPopup::open(this, globalPos, entries);
}

void ZelSwipeActions::keyPressEvent(QKeyEvent *event)
{
    // Escape is taken only while the row is open or moving; otherwise it goes to the base class.
    if (event->key() == Qt::Key_Escape && m_controller) {
        close();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        const QPoint at = rect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, mapToGlobal(at));
        // Sent as an event, not as a direct call to showActionsMenu, so the content's menu gets
        // its turn first.
        QCoreApplication::sendEvent(this, &menu);
        event->accept();
        return;
    }
    ZelWidget::keyPressEvent(event);
}

} // namespace zel
