#pragma once

class QWidget;

namespace zel::gallery {

// An event's people tab beside the multi pick with its wrapping chips.
QWidget *peopleTabPage();
// A user's information screen, unfolded and folded to its toolbar.
QWidget *userInfoPage();
// An event's information screen on its people tab, and folded on its facts.
QWidget *eventInfoPage();
// A group chat's creation: the pick of its members, then its title.
QWidget *groupChatPage();

} // namespace zel::gallery
