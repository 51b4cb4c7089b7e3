#pragma once

class QWidget;

namespace zel::gallery {

// A scaffolded page: app bar with title and actions, a people list of user
// cards, actor avatars with the API tag, reaction pills, network images in
// their fits (inline pictures) and one that cannot be loaded, and the
// floating button.
QWidget *pageScaffoldPage();

} // namespace zel::gallery
