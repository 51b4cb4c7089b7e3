#pragma once

#include "zel_color.h"

namespace zel {

// Three colours kept for older screens: the primary fill, surfaceSubtle and surfaceSelected.
struct AppThemeData
{
    ZelColor primary;
    ZelColor surfaceSubtle;
    ZelColor surfaceSelected;

    constexpr bool operator==(const AppThemeData &) const = default;
};

} // namespace zel
