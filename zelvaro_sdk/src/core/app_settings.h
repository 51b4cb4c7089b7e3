#pragma once

#include <QString>

namespace zel {

// The theme handed over with the settings. It only carries its brightness until
// the design system's theme data takes its place.
struct AppSettingsTheme
{
    bool dark = false;
};

// Application-level settings handed to the SDK once at start.
struct AppSettings
{
    // The default server's base address, "https://" + host, no trailing slash.
    QString serverAddress;
    QString title;
    AppSettingsTheme lightTheme;
    AppSettingsTheme darkTheme{true};
};

} // namespace zel
