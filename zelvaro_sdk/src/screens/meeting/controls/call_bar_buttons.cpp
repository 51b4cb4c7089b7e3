/*
 * Ties the bar's controls to the local participant and the call engine. State comes in through
 * refresh(), which reads the participant and passes the result to the base control; taps go out as
 * detached engine requests. A tap does not change the look by itself: the control follows at the
 * next refresh(). Participant and engine are held weakly, so a control may outlive both.
 */
#include "screens/meeting/controls/call_bar_buttons.h"

#include "core/callkit/engine/call_kit.h"
#include "core/callkit/room/participant.h"
#include "utils/detached.h"
#include "widgets/sheets/screen_share_dialog.h"

namespace zel {

namespace {

// A missing participant counts as off, here and in the two helpers below, so callers can pass a
// null pointer.
bool micOn(const LocalParticipant *p)
{
    return p && p->isMicrophoneEnabled();
}

bool cameraOn(const LocalParticipant *p)
{
    return p && p->isCameraEnabled();
}

bool sharingOn(const LocalParticipant *p)
{
    return p && p->isScreenShareEnabled();
}

// A control's request: the engine logs a failure and says so on screen.
QCoro::Task<> request(QCoro::Task<> task)
{
    // Ends only failures derived from std::exception; anything else still leaves through the
    // returned task.
    try {
        co_await std::move(task);
    } catch (const std::exception &) {
        // Already told.
    }
}

} // namespace

// The start state is read from the argument because m_participant is set only after the base has
// been built.
ButtonMicrophone::ButtonMicrophone(LocalParticipant *participant, CallKit &kit, QWidget *parent)
    : MicrophoneControlButton(
          micOn(participant),
          [engine = QPointer<CallKit>(&kit)](bool on) {
              if (engine)
                  detached(request(engine->setMicrophoneEnabledFixIOS(on)),
                           QStringLiteral("ButtonMicrophone"));
          },
          50, 22, true, parent)
    , m_participant(participant)
{
    setObjectName(QStringLiteral("ButtonMicrophone"));
}

void ButtonMicrophone::refresh()
{
    setOn(micOn(m_participant));
}

void ButtonMicrophone::setParticipant(LocalParticipant *participant)
{
    // The new participant must be stored before refresh(), which reads the member. Passing null
    // turns the look to off.
    m_participant = participant;
    refresh();
}

ButtonCamera::ButtonCamera(LocalParticipant *participant, CallKit &kit, QWidget *parent)
    : CameraControlButton(
          cameraOn(participant),
          [engine = QPointer<CallKit>(&kit)](bool on) {
              if (engine)
                  detached(request(engine->setCameraEnabled(on)), QStringLiteral("ButtonCamera"));
          },
          50, 22, true, parent)
    , m_participant(participant)
{
    setObjectName(QStringLiteral("ButtonCamera"));
}

void ButtonCamera::refresh()
{
    setOn(cameraOn(m_participant));
}

void ButtonCamera::setParticipant(LocalParticipant *participant)
{
    m_participant = participant;
    refresh();
}

ButtonShareScreen::ButtonShareScreen(LocalParticipant *participant, CallKit &kit, QWidget *parent)
    : ScreenShareControlButton(
          sharingOn(participant),
          // The tap acts on the sharing state the control shows.
          [this, engine = QPointer<CallKit>(&kit)] {
              // Guarding the engine here is what allows it to be passed on as a reference.
              if (engine)
                  detached(toggleScreenShare(this, isSharing(), *engine),
                           QStringLiteral("ButtonShareScreen"));
          },
          parent)
    , m_participant(participant)
{
    setObjectName(QStringLiteral("ButtonShareScreen"));
}

void ButtonShareScreen::refresh()
{
    setSharing(sharingOn(m_participant));
}

void ButtonShareScreen::setParticipant(LocalParticipant *participant)
{
    m_participant = participant;
    refresh();
}

QCoro::Task<> ButtonShareScreen::toggleScreenShare(QWidget *context, bool sharing, CallKit &kit)
{
    // The picker can stay open for long, so its callback uses this weak pointer. The plain
    // reference is used only before the first suspension.
    QPointer<CallKit> engine(&kit);
    if (sharing) {
        co_await kit.setScreenShareEnabled();
        co_return;
    }
    co_await showDesktopScreenShare(context, [engine](QString sourceId) -> QCoro::Task<> {
        // If the engine went away while the picker was open, the chosen source is dropped.
        if (engine)
            co_await engine->setScreenShareSource(std::move(sourceId));
    });
}

ButtonLeave::ButtonLeave(CallKit &kit, QWidget *parent)
    : LeaveControlButton(
          [engine = QPointer<CallKit>(&kit)] {
              if (engine)
                  detached(engine->endCall(), QStringLiteral("ButtonLeave"));
          },
          parent)
{
    setObjectName(QStringLiteral("ButtonLeave"));
}

} // namespace zel
