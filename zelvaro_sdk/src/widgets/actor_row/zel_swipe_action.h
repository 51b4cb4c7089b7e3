#pragma once

#include "zel_colors.h"

#include <QString>

namespace zel {

// One action behind a list row: its identifier (also part of its button's
// object name), the label under the icon and for screen readers, the SVG asset
// path of the icon, and the status palette (fill and onFill) of its button.
struct ZelSwipeAction
{
    QString id;
    QString label;
    QString icon;
    ZelStatusColors palette;

    bool operator==(const ZelSwipeAction &) const = default;
};

// How an action was started.
enum class ZelSwipeTrigger {
    swipe,     // a tap on a revealed button
    fullSwipe, // the row was dragged past the full-swipe threshold
    menu,      // an entry of the row's context menu
    a11y       // an accessibility action
};

// The value's name, as analytics receives it ("swipe", "fullSwipe", "menu", "a11y").
QString swipeTriggerName(ZelSwipeTrigger trigger);

} // namespace zel
