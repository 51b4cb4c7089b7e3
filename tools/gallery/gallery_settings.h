#pragma once

class QWidget;

namespace zel::gallery {

// The settings list of a signed-in user with one stored workspace.
QWidget *settingsPage();
// The account list and the deletion confirmation side by side.
QWidget *accountPage();
// One page of the release note (0 to 4) as the what's-new view shows it.
QWidget *whatsNewPage(int index);

} // namespace zel::gallery
