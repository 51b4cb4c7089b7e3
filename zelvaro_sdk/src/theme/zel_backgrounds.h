#pragma once

#include "zel_color.h"

namespace zel {

// The page background of one brightness: a base colour and two corner glows.
struct ZelBackgrounds
{
    ZelColor base;
    ZelColor glowTopLeft;
    ZelColor glowBottomRight;
    double glowStop = 0;

    constexpr bool operator==(const ZelBackgrounds &) const = default;
};

inline constexpr ZelBackgrounds kZelBackgroundsLight{ZelColor(0xFFF6F8FC), ZelColor(0xFFE5EDFF),
                                                     ZelColor(0xFFECE6F8), 0.55};
inline constexpr ZelBackgrounds kZelBackgroundsDark{ZelColor(0xFF25282F), ZelColor(0xFF30445F),
                                                    ZelColor(0xFF443651), 0.65};

} // namespace zel
