#pragma once

namespace zel {

// Makes screen readers see a message row as a list item whose painted parts
// (the parent block, the rating, the text's links, the delivery status and
// the retry chip) are elements of their own after its child widgets; the
// pressable ones offer the press action, which does what a tap does.
// Installed once, by the first row.
void installMessageRowAccessibility();

} // namespace zel
