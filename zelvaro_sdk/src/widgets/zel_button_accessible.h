#pragma once

#include <optional>

class QWidget;

namespace zel {

// A painted control that assistive technology should know as a button: while
// pressable is true it is reported with the button role and a press action
// (a click at its centre); otherwise as static text. expanded, when given,
// marks a control that opens and closes something, with its current state.
// Call again whenever either changes.
void zelReportAsButton(QWidget *widget, bool pressable, std::optional<bool> expanded = {});

} // namespace zel
