/*
 * Blends two whole themes into a new one at position t, where 0 stands for a and 1 for b.
 * lerpTheme() walks tables of member pointers to blend colours and text styles, mixes the plain
 * numbers and pairs up the token sets by kind. What has no blend is taken whole from the nearer
 * theme. themeColors() is the common way to read the colour tokens of any theme, blended or not.
 */
#include "zel_theme_lerp.h"

#include <array>
#include <cmath>

namespace zel {

namespace {

// A colour role left out here would switch at the midpoint, because lerpTheme() starts from a copy
// of one side. The size must match the entries: with too few, the rest would be null member
// pointers that the loop then follows.
constexpr std::array<ZelColor ZelColorScheme::*, 38> kSchemeColors{
    &ZelColorScheme::primary,
    &ZelColorScheme::onPrimary,
    &ZelColorScheme::secondary,
    &ZelColorScheme::onSecondary,
    &ZelColorScheme::error,
    &ZelColorScheme::onError,
    &ZelColorScheme::tertiary,
    &ZelColorScheme::onTertiary,
    &ZelColorScheme::primaryContainer,
    &ZelColorScheme::onPrimaryContainer,
    &ZelColorScheme::primaryFixed,
    &ZelColorScheme::primaryFixedDim,
    &ZelColorScheme::onPrimaryFixed,
    &ZelColorScheme::onPrimaryFixedVariant,
    &ZelColorScheme::secondaryContainer,
    &ZelColorScheme::onSecondaryContainer,
    &ZelColorScheme::tertiaryContainer,
    &ZelColorScheme::onTertiaryContainer,
    &ZelColorScheme::errorContainer,
    &ZelColorScheme::onErrorContainer,
    &ZelColorScheme::surface,
    &ZelColorScheme::onSurface,
    &ZelColorScheme::surfaceDim,
    &ZelColorScheme::surfaceContainer,
    &ZelColorScheme::surfaceBright,
    &ZelColorScheme::surfaceContainerLowest,
    &ZelColorScheme::surfaceContainerLow,
    &ZelColorScheme::surfaceContainerHigh,
    &ZelColorScheme::surfaceContainerHighest,
    &ZelColorScheme::outlineVariant,
    &ZelColorScheme::onSurfaceVariant,
    &ZelColorScheme::outline,
    &ZelColorScheme::shadow,
    &ZelColorScheme::scrim,
    &ZelColorScheme::inverseSurface,
    &ZelColorScheme::onInverseSurface,
    &ZelColorScheme::inversePrimary,
    &ZelColorScheme::surfaceTint,
};

constexpr std::array<ZelColor ZelThemeData::*, 15> kThemeColors{
    &ZelThemeData::scaffoldBackground,
    &ZelThemeData::canvas,
    &ZelThemeData::card,
    &ZelThemeData::divider,
    &ZelThemeData::hint,
    &ZelThemeData::disabled,
    &ZelThemeData::splash,
    &ZelThemeData::highlight,
    &ZelThemeData::hover,
    &ZelThemeData::focus,
    &ZelThemeData::iconColor,
    &ZelThemeData::primaryIconColor,
    &ZelThemeData::cursor,
    &ZelThemeData::selection,
    &ZelThemeData::selectionHandle,
};

// Unlike the colour tables, a style left out here would come out with the default values of
// ZelTextStyle, since lerpTextTheme() starts from an empty theme.
constexpr std::array<ZelTextStyle ZelTextTheme::*, 15> kTextStyles{
    &ZelTextTheme::displayLarge,  &ZelTextTheme::displayMedium,  &ZelTextTheme::displaySmall,
    &ZelTextTheme::headlineLarge, &ZelTextTheme::headlineMedium, &ZelTextTheme::headlineSmall,
    &ZelTextTheme::titleLarge,    &ZelTextTheme::titleMedium,    &ZelTextTheme::titleSmall,
    &ZelTextTheme::bodyLarge,     &ZelTextTheme::bodyMedium,     &ZelTextTheme::bodySmall,
    &ZelTextTheme::labelLarge,    &ZelTextTheme::labelMedium,    &ZelTextTheme::labelSmall,
};

// t is not clamped, so values outside 0 to 1 run past the ends: from 14 to 16, 0.25 gives 14.5 and
// 1.5 gives 17.
double mix(double a, double b, double t)
{
    return a + (b - a) * t;
}

// The weight moves in jumps while the other fields glide: from 400 to 600 at 0.3 the mix is 460,
// 4.6 rounds to 5, and the result is 500. A new field must be added here or it falls back to its
// default.
ZelTextStyle lerpStyle(const ZelTextStyle &a, const ZelTextStyle &b, double t)
{
    ZelTextStyle out;
    out.size = mix(a.size, b.size, t);
    // Weights exist in steps of 100.
    out.weight = int(std::lround(mix(a.weight, b.weight, t) / 100.0)) * 100;
    out.height = mix(a.height, b.height, t);
    out.color = ZelColor::lerp(a.color, b.color, t);
    out.letterSpacing = mix(a.letterSpacing, b.letterSpacing, t);
    return out;
}

ZelTextTheme lerpTextTheme(const ZelTextTheme &a, const ZelTextTheme &b, double t)
{
    ZelTextTheme out;
    for (auto style : kTextStyles)
        out.*style = lerpStyle(a.*style, b.*style, t);
    return out;
}

// The extension of b of the same kind as ext, or none.
ZelThemeExtension sameKind(const ZelThemeData &b, const ZelThemeExtension &ext)
{
    // index() tells the kinds apart without looking at the contents. The first match counts, so a
    // second set of one kind in b is not seen here.
    for (const ZelThemeExtension &other : b.extensions)
        if (other.index() == ext.index())
            return other;
    return std::monostate{};
}

} // namespace

ZelThemeData lerpTheme(const ZelThemeData &a, const ZelThemeData &b, double t)
{
    // What cannot blend (the brightness, the platform-style theme, the
    // shadows) switches at the midpoint.
    const bool late = t >= 0.5;
    // Starting from a copy of the nearer theme is what switches the platform-style part, which
    // nothing below touches. A NaN t compares false and picks a.
    ZelThemeData out = late ? b : a;
    out.colorScheme.brightness = late ? b.brightness() : a.brightness();
    for (auto field : kSchemeColors)
        out.colorScheme.*field = ZelColor::lerp(a.colorScheme.*field, b.colorScheme.*field, t);
    out.textTheme = lerpTextTheme(a.textTheme, b.textTheme, t);
    out.primaryTextTheme = lerpTextTheme(a.primaryTextTheme, b.primaryTextTheme, t);
    for (auto field : kThemeColors)
        out.*field = ZelColor::lerp(a.*field, b.*field, t);
    out.iconSize = mix(a.iconSize, b.iconSize, t);
    out.dialogShadowAlpha = mix(a.dialogShadowAlpha, b.dialogShadowAlpha, t);
    out.popupShadowAlpha = mix(a.popupShadowAlpha, b.popupShadowAlpha, t);

    // Every token set of a, blended with b's set of its kind; then the sets
    // only b has.
    out.extensions.clear();
    for (const ZelThemeExtension &ext : a.extensions) {
        // Empty when b has no set of this kind; the lerp functions then return a's set as it is.
        const ZelThemeExtension other = sameKind(b, ext);
        if (const auto *colors = std::get_if<ZelColors>(&ext))
            out.extensions.emplace_back(lerpColors(*colors, other, t));
        else if (const auto *shadows = std::get_if<ZelShadows>(&ext))
            out.extensions.emplace_back(lerpShadows(*shadows, other, t));
        else if (const auto *legacy = std::get_if<AppThemeData>(&ext))
            out.extensions.emplace_back(lerpAppThemeData(*legacy, other, t));
        else
            out.extensions.push_back(ext);
    }
    // Sets found only in b are added whole at every t. If a has just colours and b has colours and
    // shadows, the result holds the blended colours followed by b's shadows, even at t = 0.
    for (const ZelThemeExtension &ext : b.extensions)
        if (std::holds_alternative<std::monostate>(sameKind(a, ext)))
            out.extensions.push_back(ext);
    return out;
}

// The reference may lead into the theme's own extension list, so it is good only as long as that
// theme lives and its list is unchanged. Without a colour set the built-in table for the
// brightness is used; in a blend of two such themes the colours therefore switch at the midpoint.
const ZelColors &themeColors(const ZelThemeData &theme)
{
    if (const ZelColors *colors = theme.extension<ZelColors>())
        return *colors;
    return ZelTheme::colorsFor(theme.brightness());
}

} // namespace zel
