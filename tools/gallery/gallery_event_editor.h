#pragma once

class QWidget;

namespace zel::gallery {

// The event editor creating an event with two participants, a file, a linked
// actor and a smart form.
QWidget *eventEditorCreatePage();
// The editor on an existing meeting with its smart form set to expire.
QWidget *eventEditorEditPage();
// The date and time picker's sheet content.
QWidget *datePickerPage();

} // namespace zel::gallery
