#pragma once

#include "models/zel_actor.h"
#include "zel_widget.h"

#include <memory>

namespace zel {

class InfoBox;
class KitCopyChip;

// The facts of an actor: its id (shown up to the first "-", copied whole),
// title, creation and update times, and owner.
class ActorInfo : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr const char *kDatePattern = "MMM dd, yyyy; HH:mm";

    explicit ActorInfo(std::shared_ptr<ZelActor> actor, QWidget *parent = nullptr);

    InfoBox *box() const { return m_box; }
    KitCopyChip *idChip() const { return m_idChip; }
    // The id as the chip shows it: up to its first "-".
    static QString shortId(const QString &id);

private:
    std::shared_ptr<ZelActor> m_actor;
    InfoBox *m_box = nullptr;
    KitCopyChip *m_idChip = nullptr;
};

} // namespace zel
