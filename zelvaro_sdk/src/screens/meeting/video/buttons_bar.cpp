#include "screens/meeting/video/buttons_bar.h"

#include "core/callkit/room/participant.h"

namespace zel {

ButtonsBar::ButtonsBar(CallKit &, LocalParticipant *participant, QWidget *parent)
    : QWidget(parent)
    , m_participant(participant)
{
    setObjectName(QStringLiteral("ButtonsBar"));
    // Pointer input reaches the tiles beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

} // namespace zel
