#pragma once

class QWidget;

namespace zel {

// Keeps an overlay column at the top of its parent: centred, 12 from the
// sides and 8 from the top, at most 520 wide, as tall as its content.
void followStageTop(QWidget *overlay);

} // namespace zel
