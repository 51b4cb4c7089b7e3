/*
 * Draws a camera icon that pulses while a meeting is live and takes no space otherwise. The active
 * flag and the platform's animation setting together decide whether the animation runs; a change
 * of either goes through the same sync step. Each animation tick only asks for a repaint, and
 * painting reads the opacity from the animation.
 */
#include "actor_meeting_icon.h"

#include "app_localizations.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_media_query.h"

#include <QPainter>
#include <QVariantAnimation>

namespace zel {

ActorMeetingIcon::ActorMeetingIcon(bool active, QMargins insets, QWidget *parent)
    : ZelWidget(parent)
    , m_active(active)
    , m_insets(insets)
    , m_controller(new QVariantAnimation(this))
{
    // 1.0 -> 0.2 in one period and back in the next, without end.
    m_controller->setDuration(2 * kPeriodMs);
    // The cycle ends on the value it starts with, so the loop has no jump. Halfway through the
    // first period the opacity is (1.0 + 0.2) / 2 = 0.6.
    m_controller->setKeyValueAt(0, 1.0);
    m_controller->setKeyValueAt(0.5, 0.2);
    m_controller->setKeyValueAt(1, 1.0);
    m_controller->setLoopCount(-1);
    connect(m_controller, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&ZelPlatformSettings::instance(), &ZelPlatformSettings::changed, this,
            &ActorMeetingIcon::sync);
    setObjectName(QStringLiteral("actor-meeting-icon"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    sync();
    retranslate();
}

ActorMeetingIcon::~ActorMeetingIcon()
{
    m_controller->stop();
}

void ActorMeetingIcon::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    // The size hint depends on the flag, so the layout must be told.
    updateGeometry();
    sync();
    retranslate();
    update();
}

void ActorMeetingIcon::sync()
{
    const bool run = m_active && ZelMediaQuery::animationsEnabled(this);
    if (run) {
        // Starting only when not running keeps the start count true when sync is called
        // repeatedly. A paused pulse goes on from where it stopped.
        if (m_controller->state() != QAbstractAnimation::Running) {
            m_controller->start();
            ++m_starts;
        }
    } else if (m_controller->state() == QAbstractAnimation::Running) {
        m_controller->pause();
    }
}

bool ActorMeetingIcon::isPulsing() const
{
    return m_controller->state() == QAbstractAnimation::Running;
}

double ActorMeetingIcon::opacity() const
{
    // The loop has no end, so stopped means the pulse has not started yet: the icon is then fully
    // opaque. While paused it keeps the last value.
    if (m_controller->state() == QAbstractAnimation::Stopped)
        return 1.0;
    return m_controller->currentValue().toDouble();
}

QSize ActorMeetingIcon::sizeHint() const
{
    // The insets are dropped too, so an inactive icon leaves no gap.
    if (!m_active)
        return QSize(0, 0);
    return QSize(int(kIconSize) + m_insets.left() + m_insets.right(),
                 int(kIconSize) + m_insets.top() + m_insets.bottom());
}

void ActorMeetingIcon::retranslate()
{
    setAccessibleName(m_active ? ZelL10nContext::l10n(this).homeLiveMeeting() : QString());
}

void ActorMeetingIcon::paintEvent(QPaintEvent *)
{
    if (!m_active)
        return;
    QPainter p(this);
    p.setOpacity(opacity());
    // Rendering at the device pixel ratio keeps the icon sharp on dense screens.
    const QImage icon = ZelIconAssets::render(zelIconPath("media__camera_video.svg"), kIconSize,
                                              zel().error.fill.q(), devicePixelRatioF());
    p.drawImage(QRectF(m_insets.left(), m_insets.top(), kIconSize, kIconSize), icon);
}

} // namespace zel
