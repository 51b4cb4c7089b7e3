#pragma once

class QWidget;

namespace zel::gallery {

// The actor row page: events and chats of the home lists, the first row
// standing open on its trailing actions.
QWidget *actorRowPage();

} // namespace zel::gallery
