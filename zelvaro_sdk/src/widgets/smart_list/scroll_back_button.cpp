/*
 * Shows a round button over its parent while the list is scrolled away from offset 0, with a badge
 * for unread items, and scrolls back on a tap. The scroll controller's signal and a timer that
 * starts itself again both lead to check(), which acts when the answer differs from m_visible.
 * Resizes of the parent reach place() through an event filter, so the button keeps its corner.
 */
#include "scroll_back_button.h"

#include "app_localizations.h"
#include "core/analytics/zel_events.h"
#include "smart_list_tracker.h"
#include "smart_scroll_controller.h"
#include "utils/clock.h"
#include "zel_counter.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace zel {

ScrollBackButton::ScrollBackButton(int unreadCount, SmartScrollController *scroll, QWidget *parent,
                                   Clock *clock)
    : ZelWidget(parent)
    , m_unread(unreadCount)
    , m_scroll(scroll)
    , m_clock(clock ? clock : &Clock::system())
{
    resize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    setTapAction([this] { onTap(); });
    if (parent)
        parent->installEventFilter(this);
    if (scroll)
        connect(scroll, &SmartScrollController::changed, this, &ScrollBackButton::check);
    retranslate();
    // check() returns early while its answer equals m_visible, which starts false. Without this
    // hide() a button not yet wanted would appear together with its parent.
    hide();
    check();
    tick();
}

ScrollBackButton::~ScrollBackButton()
{
    // The pending callback holds this pointer and must not fire after the button is gone.
    if (m_timer)
        m_clock->cancelTimer(m_timer);
}

void ScrollBackButton::setUnreadCount(int count)
{
    m_unread = count;
    update();
}

void ScrollBackButton::tick()
{
    m_timer = m_clock->startTimer(1000, [this] {
        // The fired timer's id is dropped first, so that a non-zero m_timer means a timer still
        // pending; tick() then stores the next one.
        m_timer = 0;
        check();
        tick();
    });
}

void ScrollBackButton::check()
{
    // A controller that was destroyed reads as null here, so the next tick hides the button.
    const bool visible = m_scroll && m_scroll->hasPosition() && m_scroll->pixels() > kShowAfter;
    if (visible == m_visible)
        return;
    m_visible = visible;
    if (visible) {
        place();
        raise();
    }
    setVisible(visible);
}

void ScrollBackButton::place()
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    // In a parent 400 px wide x is 400 - 16 - 40 = 344, or 16 when the layout is mirrored.
    const int x = layoutDirection() == Qt::RightToLeft ? 16 : host->width() - 16 - kSize;
    move(x, host->height() - 16 - kSize);
}

bool ScrollBackButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return ZelWidget::eventFilter(watched, event);
}

void ScrollBackButton::onTap()
{
    if (!m_scroll || !m_scroll->hasPosition())
        return;
    trackSmartListEvent(
        ZelEvents::uiControl(QStringLiteral("chat"), QStringLiteral("scroll_latest")));
    m_scroll->animateTo(0, 300, QEasingCurve::OutCubic);
}

void ScrollBackButton::retranslate()
{
    const QString tip = ZelL10nContext::l10n(this).listScrollToLatest();
    setToolTip(tip);
    setAccessibleName(tip);
}

void ScrollBackButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    ZelWidget::enterEvent(event);
}

void ScrollBackButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    ZelWidget::leaveEvent(event);
}

void ScrollBackButton::paintEvent(QPaintEvent *)
{
    const ZelColors &c = zel();
    const ZelStatusColors &p1 = c.palette(1);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The disc is 36 px across and starts at y = 1: its shadow, 1.5 lower, ends at 38.5 and still
    // fits the 40 px widget.
    const QRectF disc(2, 1, kSize - 4, kSize - 4);
    // The button repaints with every screen scrolled under it: its antialiased
    // discs are drawn once per colour and copied.
    const QRgb shadow = c.scrim.withOpacity(0.18).q().rgba();
    const QRgb fill = (isPressed() ? p1.at(9) : m_hover ? p1.at(8) : p1.at(7)).q().rgba();
    const qreal dpr = devicePixelRatioF();
    // Hover and press change the fill, so they redraw the face too, as does a move to a screen
    // with another pixel ratio.
    if (m_face.isNull() || m_faceFill != fill || m_faceShadow != shadow ||
        m_face.devicePixelRatio() != dpr) {
        m_face = QImage(QSize(kSize, kSize) * dpr, QImage::Format_ARGB32_Premultiplied);
        m_face.setDevicePixelRatio(dpr);
        m_face.fill(Qt::transparent);
        QPainter face(&m_face);
        face.setRenderHint(QPainter::Antialiasing);
        face.setPen(Qt::NoPen);
        // Elevation 2: a soft shadow under the disc.
        face.setBrush(QColor::fromRgba(shadow));
        face.drawEllipse(disc.translated(0, 1.5));
        face.setBrush(QColor::fromRgba(fill));
        face.drawEllipse(disc);
        m_faceFill = fill;
        m_faceShadow = shadow;
    }
    p.drawImage(QPointF(0, 0), m_face);
    const QImage icon = ZelIconAssets::render(zelIconPath("arrow__arrow_down_1.svg"), 20,
                                              p1.at(10).q(), devicePixelRatioF());
    const QRectF iconRect(disc.center().x() - 10, disc.center().y() - 10, 20, 20);
    p.drawImage(iconRect, icon);
    if (m_unread < 1)
        return;
    const QString count = ZelCounter::textFor(m_unread);
    QFont font = zelText().labelSmall.font();
    p.setFont(font);
    // A narrow count keeps a 16 px circle; a text 21 px wide makes the badge 29 px.
    const double w = std::max(16.0, QFontMetricsF(font).horizontalAdvance(count) + 8);
    // Towards the end edge: the left one in a mirrored layout.
    const QPointF centre = iconRect.center() + QPointF(isRightToLeft() ? -13 : 13, -13);
    const QRectF badge(centre.x() - w / 2, centre.y() - 8, w, 16);
    QPainterPath path;
    // The icon's centre is (20, 19), which puts a 16 px badge around (33, 6), from x 25 to 41 and
    // y -2 to 14. Cutting it to the widget first keeps the rounded corners whole.
    path.addRoundedRect(badge.intersected(QRectF(rect())), 8, 8);
    p.fillPath(path, c.surface.q());
    p.setPen(p1.at(15).q());
    p.drawText(badge, Qt::AlignCenter, count);
}

} // namespace zel
