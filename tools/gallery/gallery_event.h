#pragma once

class QWidget;

namespace zel::gallery {

// The event screen's panels: the info panel with its pills (one waiting to
// sign, one signed, done and rejected), the participants card, the reaction
// bar idle and while signing, and the read-aloud bar.
QWidget *eventPanelsPage();
// The access-denied screen with the edit role chosen, beside the not-found screen.
QWidget *accessDeniedPage();

} // namespace zel::gallery
