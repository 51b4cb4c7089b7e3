/*
 * Shows the actor's title in a centred label, with a dot on a second line while the active call
 * belongs to that actor. A listener on the call runs refresh() whenever it reports a change.
 */
#include "screens/event/event_meeting_placeholder.h"

#include "models/zel_actor.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zel {

EventMeetingPlaceholder::EventMeetingPlaceholder(std::shared_ptr<ZelActor> actor,
                                                 CallKitActiveCall call, QWidget *parent)
    : ZelWidget(parent)
    , m_actor(std::move(actor))
    , m_call(std::move(call))
{
    setObjectName(QStringLiteral("MeetingPreview"));
    auto *column = new QVBoxLayout(this);
    m_label = zelMakeLabel(QString());
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    column->addWidget(m_label, 1);
    m_listener = m_call.addListener(this, [this] { refresh(); });
    // Fills the label, made empty above, without waiting for a first report.
    refresh();
}

EventMeetingPlaceholder::~EventMeetingPlaceholder()
{
    // The callback uses this widget, so it must not outlive it.
    m_call.removeListener(m_listener);
}

void EventMeetingPlaceholder::refresh()
{
    const bool here = m_call.activeActorId() == m_actor->id;
    m_label->setText(m_actor->title() + (here ? QStringLiteral("\n●") : QString()));
}

void EventMeetingPlaceholder::applyTheme()
{
    zelStyleLabel(m_label, zelText().titleMedium, zel().textSecondary);
}

} // namespace zel
