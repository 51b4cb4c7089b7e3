#pragma once

#include <QString>

#include <optional>

namespace zel {

// One use of a meeting control: the control's name, the screen "meeting" and
// "on" / "off" when the control has a state.
void trackMeetingControl(const QString &control, std::optional<bool> on = std::nullopt);

} // namespace zel
