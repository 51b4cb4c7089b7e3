#pragma once

class QWidget;

namespace zel::gallery {

// The meeting screen's connecting view: the stage header with the title and
// "Connecting…" over the spinner.
QWidget *meetingConnectingPage();
// The room layout with the side panel: the header's status line and actions,
// the stage's names and the transcript panel with its selector.
QWidget *meetingRoomPage();
// The ringing card of an outgoing call over the stage, with the round
// controls in their four tones, the controls dock and the audio level.
QWidget *outgoingCallPage();

} // namespace zel::gallery
