#pragma once

// The display-required state of Windows, without toolkit code so that it
// compiles on its own with MinGW-w64.
namespace zel {

// Keeps the display (and the system) awake while required; true when the
// state was set.
bool zelSetDisplayRequired(bool required);

} // namespace zel
