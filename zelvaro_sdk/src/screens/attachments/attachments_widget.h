#pragma once

#include "models/zel_actor.h"
#include "zel_widget.h"

#include <memory>

namespace zel {

// The files attached to an actor. For now a plain panel; the paged list of
// files with its row menu and add button takes its place.
class AttachmentsWidget : public ZelWidget
{
    Q_OBJECT
public:
    explicit AttachmentsWidget(std::shared_ptr<ZelActor> actor, QWidget *parent = nullptr);
    const std::shared_ptr<ZelActor> &actor() const { return m_actor; }

private:
    std::shared_ptr<ZelActor> m_actor;
};

} // namespace zel
