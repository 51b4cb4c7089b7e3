/*
 * Holds a panel against the bottom edge of its parent, as tall as a fraction of the parent's
 * height. The strip's mouse and touch events come in through eventFilter and run as press, move,
 * release. A move changes the fraction at once without animation, while a release asks released or
 * tapped for the landing fraction and animates there, or calls the close callback. Geometry is set
 * in place, which the drag, the animation and a parent resize share.
 */
#include "screens/meeting/call_resizable_sheet.h"

#include "screens/meeting/stage/call_stage.h"
#include "widgets/zel_paint.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace zel {

namespace {
constexpr double kTapSlop = 4;
constexpr qint64 kVelocityWindowMs = 100;
constexpr double kRadius = 20;

// The grab strip: a small bar in its middle.
class GrabStrip : public QWidget
{
public:
    GrabStrip()
    {
        setObjectName(QStringLiteral("callSheetStrip"));
        setFixedHeight(CallResizableSheet::kStrip);
        // Qt delivers touch events just to widgets that ask for them, and the touch branch of
        // eventFilter depends on that.
        setAttribute(Qt::WA_AcceptTouchEvents);
        setCursor(Qt::SizeVerCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        zelPaintBox(p, QRectF(width() / 2.0 - 18, 9, 36, 4), 2,
                    CallStage::white().withOpacity(0.3));
    }
};
} // namespace

CallResizableSheet::CallResizableSheet(QWidget *child, std::function<void()> onClose, Clock &clock,
                                       QWidget *parent)
    : ZelWidget(parent)
    , m_child(child)
    , m_strip(new GrabStrip)
    , m_onClose(std::move(onClose))
    , m_clock(clock)
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("CallResizableSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_strip);
    if (m_child)
        column->addWidget(m_child, 1);
    // Filtering the strip rather than the whole sheet leaves the child's own clicks and scrolling
    // alone.
    m_strip->installEventFilter(this);
    if (parent)
        parent->installEventFilter(this);
    m_animation->setDuration(200);
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { place(v.toInt()); });
    place(targetHeight());
}

double CallResizableSheet::dragged(double fraction, double dy, double windowHeight)
{
    if (windowHeight <= 0)
        return fraction;
    // Dragging down lowers the fraction: from 0.62, 80 px down in an 800 px window gives 0.62 -
    // 0.1 = 0.52. The clamp to kMin also keeps the fraction above zero, which windowHeight divides
    // by.
    return std::clamp(fraction - dy / windowHeight, kMin, kFull);
}

std::optional<double> CallResizableSheet::released(double fraction, double velocity)
{
    // Tested before the upward fling, so a sheet let go at 0.35 closes even at -600 px/s.
    if (fraction < 0.4 || velocity > 900)
        return std::nullopt;
    if (velocity < -500)
        return kFull;
    // 0.78 is halfway between 0.62 and 0.94, so a slow release goes to the nearer stop; exactly
    // 0.78 goes to kInitial.
    return fraction > 0.78 ? kFull : kInitial;
}

double CallResizableSheet::tapped(double fraction)
{
    // The exact comparison works because a full sheet holds the constant kFull itself, assigned or
    // returned by the clamp, not a computed value near it.
    return fraction == kFull ? kInitial : kFull;
}

double CallResizableSheet::windowHeight() const
{
    return parentWidget() ? parentWidget()->height() : height() / m_fraction;
}

int CallResizableSheet::targetHeight() const
{
    // The cast drops the part pixel: 0.62 of 805 is 499.1, which gives 499.
    return int(windowHeight() * m_fraction);
}

void CallResizableSheet::place(int h)
{
    if (!parentWidget())
        return;
    const QWidget *p = parentWidget();
    setGeometry(0, p->height() - h, p->width(), h);
}

void CallResizableSheet::setFraction(double fraction, bool animate)
{
    m_fraction = fraction;
    // A running animation would keep calling place and fight the drag, so it stops first.
    m_animation->stop();
    if (!animate) {
        place(targetHeight());
        return;
    }
    // Starting from the present height lets a sheet caught in mid-animation go on without a jump.
    m_animation->setStartValue(height());
    m_animation->setEndValue(targetHeight());
    m_animation->start();
}

double CallResizableSheet::velocity() const
{
    if (m_moves.size() < 2)
        return 0;
    const auto &[t0, y0] = m_moves.front();
    const auto &[t1, y1] = m_moves.back();
    if (t1 <= t0)
        return 0;
    // Measured between the oldest and newest kept samples: 60 px up in 100 ms is -600 px/s, enough
    // for released to pick kFull.
    return (y1 - y0) * 1000.0 / double(t1 - t0);
}

// Positions are global because the strip moves with the sheet, which would shift local coordinates
// during the drag.
void CallResizableSheet::press(QPointF global)
{
    m_pressAt = global;
    m_last = global;
    m_dragging = false;
    m_moves.clear();
    m_moves.emplace_back(m_clock.monotonicMs(), global.y());
}

void CallResizableSheet::move(QPointF global)
{
    if (!m_pressAt)
        return;
    // The slop counts just until the drag starts, so coming back near the press point does not
    // turn it into a tap. m_last is still the press point then, so the first step includes the
    // distance held back.
    if (!m_dragging && std::abs(global.y() - m_pressAt->y()) < kTapSlop)
        return;
    m_dragging = true;
    const qint64 now = m_clock.monotonicMs();
    m_moves.emplace_back(now, global.y());
    // Old samples go so that the speed reflects the end of the gesture, but two stay, the fewest
    // velocity can use.
    while (m_moves.size() > 2 && now - m_moves.front().first > kVelocityWindowMs)
        m_moves.pop_front();
    setFraction(dragged(m_fraction, global.y() - m_last.y(), windowHeight()), false);
    m_last = global;
}

void CallResizableSheet::release()
{
    if (!m_pressAt)
        return;
    m_pressAt.reset();
    if (!m_dragging) {
        setFraction(tapped(m_fraction), true);
        return;
    }
    m_dragging = false;
    const std::optional<double> target = released(m_fraction, velocity());
    m_moves.clear();
    if (!target) {
        if (m_onClose)
            m_onClose();
        // The fraction stays as dragged; the callback decides what becomes of the sheet.
        return;
    }
    setFraction(*target, true);
}

bool CallResizableSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        m_animation->stop();
        place(targetHeight());
        // Returning false lets the parent handle its own resize as well.
        return false;
    }
    if (watched != m_strip)
        return ZelWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        press(static_cast<QMouseEvent *>(event)->globalPosition());
        return true;
    case QEvent::MouseMove:
        move(static_cast<QMouseEvent *>(event)->globalPosition());
        return true;
    case QEvent::MouseButtonRelease:
        release();
        return true;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto *touch = static_cast<QTouchEvent *>(event);
        if (touch->points().isEmpty())
            return true;
        const QPointF at = touch->points().first().globalPosition();
        if (event->type() == QEvent::TouchBegin)
            press(at);
        else if (event->type() == QEvent::TouchUpdate)
            move(at);
        else {
            // The lift adds a last sample, so a pause before it lowers the speed. If the finger
            // stayed within the slop, move returns early and release sees a tap.
            move(at);
            release();
        }
        event->accept();
        return true;
    }
    default:
        return false;
    }
}

void CallResizableSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF r(rect());
    // The box reaches 20 px below the widget, which pushes the lower rounded corners and the
    // bottom outline out of sight.
    path.addRoundedRect(r.adjusted(0, 0, 0, kRadius), kRadius, kRadius);
    p.setClipPath(path);
    p.fillPath(path, QColor(zel().surface));
    p.setPen(QColor(CallStage::hairline()));
    p.drawPath(path);
}

} // namespace zel
