#pragma once

#include "app_theme_data.h"
#include "zel_colors.h"
#include "zel_shadows.h"

#include <variant>

namespace zel {

// A token set attached to a theme; interpolation receives the other theme's
// extension of any kind (or none) and keeps its own when the kinds differ.
using ZelThemeExtension = std::variant<std::monostate, ZelColors, ZelShadows, AppThemeData>;

ZelColors lerpColors(const ZelColors &self, const ZelThemeExtension &other, double t);
ZelShadows lerpShadows(const ZelShadows &self, const ZelThemeExtension &other, double t);
AppThemeData lerpAppThemeData(const AppThemeData &self, const ZelThemeExtension &other, double t);

} // namespace zel
