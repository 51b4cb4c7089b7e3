#pragma once

#include <QLocale>

#include <optional>

namespace zel {

enum class ZelBrightness { light, dark };

// The state of the interface preferences.
struct ZelSettings
{
    ZelBrightness brightness = ZelBrightness::light;
    QLocale locale = QLocale(QStringLiteral("en"));
    bool followSystem = true;
    std::optional<bool> isPushEnabled; // unknown until the preferences are loaded

    // The fields a copy replaces; an absent one keeps the current value.
    struct Changes
    {
        std::optional<ZelBrightness> brightness;
        std::optional<bool> followSystem;
        std::optional<bool> isPushEnabled;
        std::optional<QLocale> locale;
    };

    ZelSettings copyWith(const Changes &changes) const
    {
        ZelSettings s = *this;
        if (changes.brightness)
            s.brightness = *changes.brightness;
        if (changes.followSystem)
            s.followSystem = *changes.followSystem;
        if (changes.isPushEnabled)
            s.isPushEnabled = changes.isPushEnabled;
        if (changes.locale)
            s.locale = *changes.locale;
        return s;
    }
    bool operator==(const ZelSettings &) const = default;
};

} // namespace zel
