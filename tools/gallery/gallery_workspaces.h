#pragma once

class QWidget;

namespace zel::gallery {

// The workspace sidebar, expanded (unread counts, shortcut hints, the
// selected workspace) and collapsed (the rail with unread dots), side by side.
QWidget *workspaceSidebarPage();

} // namespace zel::gallery
