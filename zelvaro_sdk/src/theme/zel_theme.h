#pragma once

#include "app_theme_data.h"
#include "zel_backgrounds.h"
#include "zel_colors.h"
#include "zel_shadows.h"
#include "zel_text_theme.h"
#include "zel_theme_extension.h"
// The brightness is the settings record's, so themes and settings speak one type.
#include "../models/zel_settings.h"

#include <QPalette>

#include <optional>
#include <vector>

namespace zel {

// The colour-scheme roles the theme derives from the tokens.
struct ZelColorScheme
{
    ZelBrightness brightness = ZelBrightness::light;
    ZelColor primary, onPrimary, secondary, onSecondary, error, onError, tertiary, onTertiary;
    ZelColor primaryContainer, onPrimaryContainer, primaryFixed, primaryFixedDim, onPrimaryFixed,
        onPrimaryFixedVariant;
    ZelColor secondaryContainer, onSecondaryContainer, tertiaryContainer, onTertiaryContainer,
        errorContainer, onErrorContainer;
    ZelColor surface, onSurface, surfaceDim, surfaceContainer, surfaceBright,
        surfaceContainerLowest, surfaceContainerLow, surfaceContainerHigh, surfaceContainerHighest,
        outlineVariant, onSurfaceVariant, outline, shadow, scrim, inverseSurface, onInverseSurface,
        inversePrimary, surfaceTint;
    bool operator==(const ZelColorScheme &) const = default;
};

// The platform-style (iOS-like) override theme.
struct ZelCupertinoTheme
{
    ZelColor primaryColor, primaryContrastingColor, barBackgroundColor, scaffoldBackgroundColor;
    ZelTextStyle textStyle, actionTextStyle, navTitleTextStyle, navLargeTitleTextStyle,
        tabLabelTextStyle;
    bool operator==(const ZelCupertinoTheme &) const = default;
};

// Interaction states of a control, as the component themes resolve them.
struct ZelStates
{
    bool hovered = false;
    bool focused = false;
    bool pressed = false;
    bool disabled = false;
    bool selected = false;
};

// The complete application theme of one brightness.
struct ZelThemeData
{
    ZelColorScheme colorScheme;
    ZelTextTheme textTheme;
    ZelTextTheme primaryTextTheme;
    ZelColor scaffoldBackground, canvas, card, divider, hint, disabled, splash, highlight, hover,
        focus;
    double iconSize = 24;
    ZelColor iconColor, primaryIconColor;
    ZelColor cursor, selection, selectionHandle;
    double dialogShadowAlpha = 0;
    double popupShadowAlpha = 0;
    ZelCupertinoTheme cupertino;
    // The token sets in this order: ZelColors, ZelShadows, AppThemeData. A theme
    // may carry none; the accessors then fall back to the built-in tables.
    std::vector<ZelThemeExtension> extensions;

    ZelBrightness brightness() const { return colorScheme.brightness; }
    bool isDark() const { return brightness() == ZelBrightness::dark; }
    template <typename T> const T *extension() const
    {
        for (const ZelThemeExtension &e : extensions)
            if (const T *v = std::get_if<T>(&e))
                return v;
        return nullptr;
    }

    bool operator==(const ZelThemeData &) const = default;
};

// Builds the themes from the token tables; nothing is loaded or computed from a seed.
class ZelTheme
{
public:
    static const ZelThemeData &light();
    static const ZelThemeData &dark();
    static ZelThemeData build(ZelBrightness brightness);
    static ZelTextTheme textTheme(const ZelColors &colors);
    static ZelCupertinoTheme cupertino(ZelBrightness brightness);
    static AppThemeData legacyFor(ZelBrightness brightness);

    static const ZelColors &colorsFor(ZelBrightness brightness);
    static const ZelShadows &shadowsFor(ZelBrightness brightness);
    static const ZelBackgrounds &backgroundsFor(ZelBrightness brightness);

    // Shared state colours of the component themes.
    static std::optional<ZelColor> stateOverlay(const ZelColors &c, ZelStates s);
    static ZelColor filledBackground(const ZelColors &c, ZelStates s);
    static ZelColor filledForeground(const ZelColors &c, ZelStates s);
    static ZelColor outlinedBorder(const ZelColors &c, ZelStates s);
    static ZelColor outlinedBackground(const ZelColors &c, ZelStates s);
    static ZelColor switchTrack(const ZelColors &c, bool on, bool disabled);
    static ZelColor switchThumb(const ZelColors &c, bool disabled);

    // What Qt's own widgets get from a theme: a palette and a style sheet.
    static QPalette palette(const ZelThemeData &theme);
    static QString styleSheet(const ZelThemeData &theme);
};

} // namespace zel
