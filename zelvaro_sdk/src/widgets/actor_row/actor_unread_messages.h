#pragma once

#include "zel_widget.h"

#include <QMargins>

#include <memory>

namespace zel {

class ZelActor;
class ZelCounter;

// The unread counter of an actor's row: nothing below 1, else the count
// ("99+" from 100), in the counter's muted colours while the actor is muted.
class ActorUnreadMessages : public ZelWidget
{
    Q_OBJECT
public:
    explicit ActorUnreadMessages(std::shared_ptr<ZelActor> actor, QMargins insets = {},
                                 QWidget *parent = nullptr);

    // Reads the actor again.
    void refresh();
    ZelCounter *counter() const { return m_counter; }

private:
    std::shared_ptr<ZelActor> m_actor;
    QMargins m_insets;
    ZelCounter *m_counter = nullptr;
};

} // namespace zel
