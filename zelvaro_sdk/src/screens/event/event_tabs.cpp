#include "screens/event/event_tabs.h"

#include "actor_meeting_icon.h"
#include "actor_unread_messages.h"
#include "app_localizations.h"
#include "kit_segmented_tabs.h"
#include "models/zel_actor.h"
#include "screens/event/event_telemetry.h"
#include "zel_localization_scope.h"

#include <QPointer>
#include <QVBoxLayout>

namespace zel {

namespace {
QStringList labels(const AppLocalizations &t)
{
    return {t.eventTabDetails(), t.eventTabChat(), t.eventTabMeeting(), t.eventTabPeople()};
}
} // namespace

EventTabs::EventTabs(std::shared_ptr<ZelActor> actor, int initialIndex, QWidget *parent)
    : ZelWidget(parent)
    , m_actor(std::move(actor))
    , m_reported(initialIndex)
{
    setObjectName(QStringLiteral("eventTabs"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    m_strip = new KitSegmentedTabs(labels(ZelL10nContext::l10n(this)), initialIndex);
    column->addWidget(m_strip);
    m_unread = new ActorUnreadMessages(m_actor, {}, m_strip);
    m_meeting = new ActorMeetingIcon(m_actor->isActiveMeeting(), {}, m_strip);
    connect(m_strip, &KitSegmentedTabs::currentChanged, this, &EventTabs::onTab);
    const QPointer<EventTabs> self(this);
    m_listener = m_actor->addListener([self] {
        if (!self)
            return;
        self->m_meeting->setActive(self->m_actor->isActiveMeeting());
        self->placeBadges();
    });
}

EventTabs::~EventTabs()
{
    m_actor->removeListener(m_listener);
}

int EventTabs::currentIndex() const
{
    return m_strip->currentIndex();
}

void EventTabs::animateTo(int index)
{
    m_strip->setCurrentIndex(index);
}

void EventTabs::onTab(int index)
{
    // The strip settles at once (no slide animation on the desktop): each
    // change that lands on another tab than the last reported one counts.
    if (index != m_reported) {
        m_reported = index;
        EventTelemetry::tab(index);
    }
    // The chosen label is drawn bolder: the badges move with it.
    placeBadges();
    Q_EMIT currentChanged(index);
}

void EventTabs::retranslate()
{
    m_strip->setTabs(labels(ZelL10nContext::l10n(this)));
    placeBadges();
}

void EventTabs::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    placeBadges();
}

void EventTabs::placeBadges()
{
    // Each badge sits 4 px after its tab's label; the label makes room for it.
    const auto place = [this](QWidget *badge, int tab) {
        const bool shown = !badge->isHidden();
        const QSize s = badge->sizeHint();
        m_strip->setTrailing(tab, shown ? kBadgeGap + s.width() : 0);
        const QRect label = m_strip->labelRect(tab);
        badge->setGeometry(label.right() + 1 + kBadgeGap, label.center().y() - s.height() / 2,
                           s.width(), s.height());
        badge->raise();
    };
    place(m_unread, 1);
    place(m_meeting, 2);
}

} // namespace zel
