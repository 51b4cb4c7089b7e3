#pragma once

#include "kit_tone.h"
#include "models/zel_reaction.h"
#include "zel_widget.h"

#include <memory>

namespace zel {

class KitPill;
class ZelActor;

// A small pill with the count of one reaction of an event (signatures, done,
// rejections); its icon, tone and fill follow the user's own reactions and
// privileges. It follows the actor's changes and is announced as text, not
// as a button. 4 px follow it at its end.
class ZelReactionButton : public ZelWidget
{
    Q_OBJECT
public:
    ZelReactionButton(std::shared_ptr<ZelActor> actor, ReactionType type,
                      QWidget *parent = nullptr);
    ~ZelReactionButton() override;

    struct Look
    {
        QString count;
        QString iconPath;
        KitTone tone = KitTone::neutral;
        bool solid = false;
        bool operator==(const Look &) const = default;
    };
    static Look lookFor(const ZelActor &actor, ReactionType type);

    const Look &look() const { return m_look; }
    KitPill *pill() const { return m_pill; }

protected:
    void retranslate() override;

private:
    void refresh(bool force);
    // The one label screen readers read: the reaction's name and its count.
    void announce();

    std::shared_ptr<ZelActor> m_actor;
    ReactionType m_type;
    quint64 m_listener = 0;
    Look m_look;
    KitPill *m_pill = nullptr;
};

} // namespace zel
