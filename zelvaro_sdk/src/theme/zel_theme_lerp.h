#pragma once

#include "zel_theme.h"

namespace zel {

// The theme between a (t = 0) and b (t = 1): colours, text styles and token
// sets blend; what cannot blend (the brightness, the platform-style theme, the
// shadows) switches at t = 0.5.
ZelThemeData lerpTheme(const ZelThemeData &a, const ZelThemeData &b, double t);

// The colour tokens a theme carries (a blended theme carries blended ones), or
// the built-in table of its brightness when it carries none.
const ZelColors &themeColors(const ZelThemeData &theme);

} // namespace zel
