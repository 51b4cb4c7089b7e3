#pragma once

#include "models/zel_actor.h"
#include "zel_widget.h"

#include <memory>

namespace zel {

class InfoBox;
class KitCopyChip;

// The facts of an actor: its id (shown and copied whole), title, creation and
// update times, and owner (avatar and one line of nick in the values' style).
class ActorInfo : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr const char *kDatePattern = "MMM dd, yyyy; HH:mm";

    explicit ActorInfo(std::shared_ptr<ZelActor> actor, QWidget *parent = nullptr);

    InfoBox *box() const { return m_box; }
    KitCopyChip *idChip() const { return m_idChip; }

private:
    std::shared_ptr<ZelActor> m_actor;
    InfoBox *m_box = nullptr;
    KitCopyChip *m_idChip = nullptr;
};

} // namespace zel
