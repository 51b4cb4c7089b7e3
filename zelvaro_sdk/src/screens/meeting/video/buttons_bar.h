#pragma once

#include "core/callkit/room/participant.h"

#include <QPointer>
#include <QWidget>

namespace zel {

class CallKit;

// The call's control dock over the whole stage; it places its own buttons.
// Nothing is drawn yet: the controls come with the control bar.
class ButtonsBar : public QWidget
{
    Q_OBJECT
public:
    ButtonsBar(CallKit &kit, LocalParticipant *participant, QWidget *parent = nullptr);
    LocalParticipant *participant() const { return m_participant; }

private:
    QPointer<LocalParticipant> m_participant;
};

} // namespace zel
