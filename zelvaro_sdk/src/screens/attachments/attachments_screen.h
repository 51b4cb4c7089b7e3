#pragma once

#include "models/zel_actor.h"
#include "zel_widget.h"

#include <memory>

namespace zel {

class AttachmentsWidget;

// The route page of an actor's files: a titled page, content at most 760 wide.
class AttachmentsScreen : public ZelWidget
{
    Q_OBJECT
public:
    explicit AttachmentsScreen(std::shared_ptr<ZelActor> actor, QWidget *parent = nullptr);
    AttachmentsWidget *attachments() const { return m_body; }

private:
    AttachmentsWidget *m_body;
};

} // namespace zel
