#pragma once

class QWidget;

namespace zel::gallery {

// The "Audio & video" picker as a dialog over a page, with live input level.
QWidget *callDevicePickerDialogPage();
// The same picker as the bottom sheet of a compact window.
QWidget *callDevicePickerSheetPage();

} // namespace zel::gallery
