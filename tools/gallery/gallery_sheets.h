#pragma once

class QWidget;

namespace zel::gallery {

// The bottom action sheet with its mute submenu pushed, over a page.
QWidget *bottomSheetPage();
// A titled modal popup over a page (blurred, dimmed page behind it).
QWidget *modalPopupPage();
// The preview tiles of picked files, one per kind.
QWidget *filePreviewsPage();
// The screen-share source dialog with windows and a selected screen.
QWidget *screenSharePage();

} // namespace zel::gallery
