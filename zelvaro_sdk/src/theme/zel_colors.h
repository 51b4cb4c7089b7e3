/*
 * Defines the colour tokens of one brightness as plain structs, and beside them the arrays of
 * member pointers that turn a position into a field. Callers read a token by its name or by its
 * 1-based position, and both ways reach the same storage. A field's declaration, its entry in the
 * pointer array and the matching count have to change together. The light and dark sets are handed
 * out as const references, so callers share them and don't own them.
 */
#pragma once

#include "zel_color.h"

#include <array>

namespace zel {

// One status palette: 15 steps in one hue. `solid*` repeat `fill*` and
// `containerStrong` repeats `container`.
struct ZelStatusColors
{
    // Positions follow this order: subtle is 1, fill is 7, onFill is 10, solid is 11 and
    // textStrong is 15.
    ZelColor subtle, subtleHover, container, containerStrong, border, accent, fill, fillHover,
        fillPressed, onFill, solid, solidHover, solidPressed, text, textStrong;

    // Sizes the pointer array behind at() and lerp(). If it grew without a new entry there, the
    // last pointer would be null and using it would be undefined.
    static constexpr int kSize = 15;
    // Step by position, 1 to 15.
    ZelColor at(int position) const;
    // Blends step by step, so step 7 of the result comes only from step 7 of a and of b; t follows
    // the rules of ZelColor::lerp.
    static ZelStatusColors lerp(const ZelStatusColors &a, const ZelStatusColors &b, double t);
    constexpr bool operator==(const ZelStatusColors &) const = default;
};

// One ramp of 12 even steps of a hue.
struct ZelScale
{
    // Zero-based here, while at() and the other position lookups count from 1: the first step is
    // steps[0] and the twelfth is steps[11].
    std::array<ZelColor, 12> steps;

    ZelColor last() const { return steps.back(); }
    static ZelScale lerp(const ZelScale &a, const ZelScale &b, double t);
    constexpr bool operator==(const ZelScale &) const = default;
};

// The colour tokens of one brightness: 37 colours, 7 palettes, 7 ramps and the
// avatar colours, in this order.
struct ZelColors
{
    // Position 1 of color(). The single colours run from here to textDanger at 37; inserting one
    // in the middle of the pointer array renumbers all those after it.
    ZelColor surface;
    ZelColor textPrimary;
    ZelColor scrim;
    ZelColor surfaceSubtle;
    ZelColor surfaceMuted;
    ZelColor surfaceBar;
    ZelColor surfaceRaised;
    ZelColor fieldFill;
    ZelColor fieldHover;
    ZelColor secondarySubtle;
    ZelColor secondaryMuted;
    ZelColor inverseSurface;
    ZelColor primarySubtle;
    ZelColor primaryMuted;
    ZelColor surfaceSelected;
    ZelColor successSurface;
    ZelColor warningSurface;
    ZelColor dangerSurface;
    ZelColor surfaceOverlay;
    ZelColor selection;
    ZelColor hoverOverlay;
    ZelColor pressedOverlay;
    ZelColor divider;
    ZelColor border;
    ZelColor borderStrong;
    ZelColor borderHover;
    ZelColor controlBorder;
    // Position 28, an ordinary token that is looked up and compared like the others.
    ZelColor transparent;
    ZelColor textDisabled;
    ZelColor textPlaceholder;
    ZelColor textSecondary;
    ZelColor icon;
    ZelColor textStrong;
    ZelColor textInfo;
    ZelColor textSuccess;
    ZelColor textWarning;
    ZelColor textDanger;

    // The palettes take positions 1 to 7 in this order, so palette(4) is warning and palette(7) is
    // neutral.
    ZelStatusColors primary, secondary, success, warning, error, tertiary, neutral;
    ZelScale scale1, scale2, scale3, scale4, scale5, scale6, scale7;
    // Has no lookup by position; it is indexed directly, from 0 to 9.
    std::array<ZelColor, 10> avatarColors;

    static constexpr int kColorCount = 37;
    // Colour c1..c37, palette P1..P7 and ramp R1..R7 by their position.
    ZelColor color(int position) const;
    const ZelStatusColors &palette(int position) const;
    const ZelScale &scale(int position) const;

    static const ZelColors &light();
    static const ZelColors &dark();

    // Compares all 236 colours: 37 single ones, 7 palettes of 15, 7 ramps of 12 and 10 avatar
    // colours. Alpha counts too, so two fully transparent colours with different RGB are unequal.
    constexpr bool operator==(const ZelColors &) const = default;
};

// Field order of the 37 colours, the palettes and the ramps.
inline constexpr std::array<ZelColor ZelColors::*, ZelColors::kColorCount> kZelColorFields{
    &ZelColors::surface,         &ZelColors::textPrimary,    &ZelColors::scrim,
    &ZelColors::surfaceSubtle,   &ZelColors::surfaceMuted,   &ZelColors::surfaceBar,
    &ZelColors::surfaceRaised,   &ZelColors::fieldFill,      &ZelColors::fieldHover,
    &ZelColors::secondarySubtle, &ZelColors::secondaryMuted, &ZelColors::inverseSurface,
    &ZelColors::primarySubtle,   &ZelColors::primaryMuted,   &ZelColors::surfaceSelected,
    &ZelColors::successSurface,  &ZelColors::warningSurface, &ZelColors::dangerSurface,
    &ZelColors::surfaceOverlay,  &ZelColors::selection,      &ZelColors::hoverOverlay,
    &ZelColors::pressedOverlay,  &ZelColors::divider,        &ZelColors::border,
    &ZelColors::borderStrong,    &ZelColors::borderHover,    &ZelColors::controlBorder,
    &ZelColors::transparent,     &ZelColors::textDisabled,   &ZelColors::textPlaceholder,
    &ZelColors::textSecondary,   &ZelColors::icon,           &ZelColors::textStrong,
    &ZelColors::textInfo,        &ZelColors::textSuccess,    &ZelColors::textWarning,
    &ZelColors::textDanger};
// Entry 0 answers palette(1). Reordering the entries changes what a position means without any
// compile error, as all have the same type.
inline constexpr std::array<ZelStatusColors ZelColors::*, 7> kZelPaletteFields{
    &ZelColors::primary, &ZelColors::secondary, &ZelColors::success, &ZelColors::warning,
    &ZelColors::error,   &ZelColors::tertiary,  &ZelColors::neutral};
inline constexpr std::array<ZelScale ZelColors::*, 7> kZelScaleFields{
    &ZelColors::scale1, &ZelColors::scale2, &ZelColors::scale3, &ZelColors::scale4,
    &ZelColors::scale5, &ZelColors::scale6, &ZelColors::scale7};

} // namespace zel
