#pragma once

#include "zel_widget.h"

#include <functional>
#include <memory>

class QLabel;

namespace zel {

class AppLocalizations;
class ZelActor;

// Who takes part: the first four avatars of the access list, how many people
// and how many still have to sign, and a chevron; the whole card opens the
// people tab. Nothing is shown for an empty access list.
class EventParticipantsCard : public ZelWidget
{
    Q_OBJECT
public:
    EventParticipantsCard(std::shared_ptr<ZelActor> actor, std::function<void()> onTap,
                          QWidget *parent = nullptr);

    // "N people" (or "1 person"), then " · " and "N waiting to sign" while
    // signers are left who have not signed.
    static QString summary(const ZelActor &actor, const AppLocalizations &texts);

    QLabel *summaryLabel() const { return m_summary; }
    int avatarCount() const { return m_avatars; }

protected:
    void applyTheme() override;

private:
    QLabel *m_summary = nullptr;
    int m_avatars = 0;
};

} // namespace zel
