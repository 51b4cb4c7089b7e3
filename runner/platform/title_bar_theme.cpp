/*
 * Maps two kinds of optional system setting onto one title bar theme and gives a theme a printable
 * name. Nothing here reads a setting or touches a window.
 */
#include "title_bar_theme.h"

namespace platform {

TitleBarTheme TitleBarThemeFromAppsUseLightTheme(std::optional<std::uint32_t> value)
{
    if (!value)
        return TitleBarTheme::Unchanged;
    return *value == 0 ? TitleBarTheme::Dark : TitleBarTheme::Light;
}

TitleBarTheme TitleBarThemeFromColorScheme(std::optional<std::uint32_t> value)
{
    if (!value)
        return TitleBarTheme::Unchanged;
    switch (*value) {
    case 1:
        return TitleBarTheme::Dark;
    case 2:
        return TitleBarTheme::Light;
    default:
        return TitleBarTheme::Unchanged;
    }
}

const char *TitleBarThemeName(TitleBarTheme theme)
{
    switch (theme) {
    case TitleBarTheme::Dark:
        return "dark";
    case TitleBarTheme::Light:
        return "light";
    case TitleBarTheme::Unchanged:
        break;
    }
    // Also reached for a value outside the enumerators, so the name is never null.
    return "unchanged";
}

} // namespace platform
