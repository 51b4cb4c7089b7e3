#include "actor_listener.h"

#include "models/zel_actor.h"

#include <QVBoxLayout>

namespace zel {

ActorListener::ActorListener(std::shared_ptr<ZelActor> actor, Builder builder, QWidget *parent)
    : QWidget(parent)
    , m_actor(std::move(actor))
    , m_builder(std::move(builder))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_actor)
        m_listener = m_actor->addListener([this] { build(); });
    build();
}

ActorListener::~ActorListener()
{
    if (m_actor)
        m_actor->removeListener(m_listener);
}

void ActorListener::build()
{
    // The old view may be the one whose action changed the actor: it goes
    // once control is back in the event loop.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = m_builder ? m_builder(this) : nullptr;
    ++m_builds;
    if (m_content)
        layout()->addWidget(m_content);
}

} // namespace zel
