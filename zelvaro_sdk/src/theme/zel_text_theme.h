#pragma once

#include "zel_color.h"

#include <QFont>

#include <array>

namespace zel {

struct ZelColors;

// One text style of the type scale. Letter spacing is 0 in the scale itself;
// a few components add their own.
struct ZelTextStyle
{
    double size = 14;
    int weight = 400;
    double height = 1.25; // line height as a multiple of the size
    ZelColor color;
    double letterSpacing = 0;

    ZelTextStyle withWeight(int w) const;
    ZelTextStyle withColor(ZelColor c) const;
    ZelTextStyle withSize(double s) const;
    ZelTextStyle withHeight(double h) const;
    ZelTextStyle withLetterSpacing(double spacing) const;
    // The font of this style in the "Inter" family (pixel sizes: one logical px per unit).
    QFont font() const;
    // Line box height in logical px.
    double lineHeight() const { return size * height; }

    bool operator==(const ZelTextStyle &) const = default;
};

// The 15 styles of the type scale.
struct ZelTextTheme
{
    ZelTextStyle displayLarge, displayMedium, displaySmall, headlineLarge, headlineMedium,
        headlineSmall, titleLarge, titleMedium, titleSmall, bodyLarge, bodyMedium, bodySmall,
        labelLarge, labelMedium, labelSmall;

    // Styles in declaration order, for tables and tests.
    std::array<const ZelTextStyle *, 15> all() const;

    bool operator==(const ZelTextTheme &) const = default;
};

// The family name every style uses; the font files are a resource of the SDK.
QString zelFontFamily();

} // namespace zel
