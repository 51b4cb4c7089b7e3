#include "actor_unread_messages.h"

#include "models/zel_actor.h"
#include "zel_counter.h"

#include <QHBoxLayout>

#include <climits>

namespace zel {

ActorUnreadMessages::ActorUnreadMessages(std::shared_ptr<ZelActor> actor, QMargins insets,
                                         QWidget *parent)
    : ZelWidget(parent)
    , m_actor(std::move(actor))
    , m_insets(insets)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(m_insets);
    layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

void ActorUnreadMessages::refresh()
{
    const qint64 unread = m_actor ? m_actor->unreadReactions : 0;
    const bool muted = m_actor && m_actor->isMuted();
    delete m_counter;
    m_counter = nullptr;
    if (unread >= 1) {
        m_counter = new ZelCounter(int(std::min<qint64>(unread, INT_MAX)), muted, this);
        layout()->addWidget(m_counter);
    }
    setVisible(unread >= 1);
    updateGeometry();
}

} // namespace zel
