/*
 * Blends one token set towards another theme's set, which arrives as a variant. If that holds
 * another kind or nothing, the result is the own set unchanged for every t, even at 1. Colours
 * blend; shadows switch as a whole.
 */
#include "zel_theme_extension.h"

namespace zel {

ZelColors lerpColors(const ZelColors &self, const ZelThemeExtension &other, double t)
{
    const auto *to = std::get_if<ZelColors>(&other);
    if (!to)
        return self;
    ZelColors out = self;
    // The three field lists drive the blend. A token missing from them keeps the value copied from
    // self, so it would never reach the other theme's colour.
    for (auto field : kZelColorFields)
        out.*field = ZelColor::lerp(self.*field, to->*field, t);
    for (auto field : kZelPaletteFields)
        out.*field = ZelStatusColors::lerp(self.*field, to->*field, t);
    for (auto field : kZelScaleFields)
        out.*field = ZelScale::lerp(self.*field, to->*field, t);
    // The avatar colours are one fixed list in every theme.
    out.avatarColors = self.avatarColors;
    return out;
}

ZelShadows lerpShadows(const ZelShadows &self, const ZelThemeExtension &other, double t)
{
    const auto *to = std::get_if<ZelShadows>(&other);
    // Shadows switch at the midpoint; NaN compares false and keeps this set.
    if (to && t >= 0.5)
        return *to;
    return self;
}

AppThemeData lerpAppThemeData(const AppThemeData &self, const ZelThemeExtension &other, double t)
{
    const auto *to = std::get_if<AppThemeData>(&other);
    if (!to)
        return self;
    // Filled by position, in the same order as in ZelTheme::legacyFor().
    return AppThemeData{ZelColor::lerp(self.primary, to->primary, t),
                        ZelColor::lerp(self.surfaceSubtle, to->surfaceSubtle, t),
                        ZelColor::lerp(self.surfaceSelected, to->surfaceSelected, t)};
}

} // namespace zel
