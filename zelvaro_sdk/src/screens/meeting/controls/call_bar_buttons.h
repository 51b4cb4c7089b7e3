#pragma once

#include "screens/meeting/controls/call_control_buttons.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace zel {

class CallKit;
class LocalParticipant;

// The bindings of the control bar: each reads the local participant's state
// into its look and binds the tap to the call engine. The bar calls
// refresh() on every change of the participant.

// The microphone: the opposite state through the engine with the origin "ui".
class ButtonMicrophone : public MicrophoneControlButton
{
    Q_OBJECT
public:
    ButtonMicrophone(LocalParticipant *participant, CallKit &kit, QWidget *parent = nullptr);
    void refresh();
    void setParticipant(LocalParticipant *participant);

private:
    QPointer<LocalParticipant> m_participant;
};

// The camera: the new state through the engine.
class ButtonCamera : public CameraControlButton
{
    Q_OBJECT
public:
    ButtonCamera(LocalParticipant *participant, CallKit &kit, QWidget *parent = nullptr);
    void refresh();
    void setParticipant(LocalParticipant *participant);

private:
    QPointer<LocalParticipant> m_participant;
};

// The screen share: stops a running share at once, otherwise opens the
// desktop source picker.
class ButtonShareScreen : public ScreenShareControlButton
{
    Q_OBJECT
public:
    ButtonShareScreen(LocalParticipant *participant, CallKit &kit, QWidget *parent = nullptr);
    void refresh();
    void setParticipant(LocalParticipant *participant);

    // Sharing: turns the local share off. Otherwise the picker over the
    // context, which publishes the chosen source through the engine (a
    // cancelled picker or a failed publish is only logged by the picker).
    static QCoro::Task<> toggleScreenShare(QWidget *context, bool sharing, CallKit &kit);

private:
    QPointer<LocalParticipant> m_participant;
};

// Leaving: the engine ends the call with its default reason.
class ButtonLeave : public LeaveControlButton
{
    Q_OBJECT
public:
    explicit ButtonLeave(CallKit &kit, QWidget *parent = nullptr);
};

} // namespace zel
