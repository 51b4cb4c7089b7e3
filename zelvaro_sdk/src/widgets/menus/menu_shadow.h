#pragma once

#include "zel_shadows.h"

#include <algorithm>

namespace zel {

// A shadow level fitted into the room a menu widget keeps around its box: a
// widget cannot paint outside itself, and a shadow cut at the widget's edge
// shows a hard line. Blur and offset shrink to the room; colours stay.
inline ZelShadowList fitShadowsToRoom(const ZelShadowList &shadows, double room)
{
    ZelShadowList fitted;
    for (ZelBoxShadow s : shadows) {
        s.blur = std::min(s.blur, room);
        s.dy = std::min(s.dy, room / 3);
        s.spread = std::max(s.spread, -room / 2);
        fitted.push_back(s);
    }
    return fitted;
}

} // namespace zel
