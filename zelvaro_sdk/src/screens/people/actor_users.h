#pragma once

#include "models/zel_actor.h"

#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace zel {

// Who has access to an actor. For now it lists the names of the actor's
// access entries and follows the actor's changes; roles, progress and the
// ways to change access join it with the people screens.
class ActorUsers : public QWidget
{
    Q_OBJECT
public:
    explicit ActorUsers(std::shared_ptr<ZelActor> actor, QWidget *parent = nullptr);
    ~ActorUsers() override;

    QStringList names() const;

private:
    void rebuild();
    std::shared_ptr<ZelActor> m_actor;
    ZelActor::ListenerId m_listener = 0;
    QVBoxLayout *m_list;
};

} // namespace zel
