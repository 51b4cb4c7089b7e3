#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// What the title bar should look like; Unchanged leaves the system's default.
enum class TitleBarTheme {
    Unchanged,
    Dark,
    Light,
};

// The Windows apps theme: "AppsUseLightTheme" read as a 32-bit number; no
// value (missing, unreadable, another type) leaves the title bar alone, 0 is
// dark and anything else light.
TitleBarTheme TitleBarThemeFromAppsUseLightTheme(std::optional<std::uint32_t> value);

// The desktop portal's "color-scheme": 1 prefers dark, 2 prefers light, 0 (no
// preference), any other number or no readable number leaves it alone.
TitleBarTheme TitleBarThemeFromColorScheme(std::optional<std::uint32_t> value);

const char *TitleBarThemeName(TitleBarTheme theme);

} // namespace platform
