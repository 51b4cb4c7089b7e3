/*
 * Scales a window rectangle to a monitor's DPI, field by field: at 120 DPI, 101 becomes 126.
 */
#include "window_geometry.h"

namespace platform {

WindowRect ScaleForDpi(const WindowRect &logical, unsigned dpi)
{
    const double scale = dpi / double(kBaseDpi);
    auto scaled = [scale](int v) { return static_cast<int>(v * scale); };
    return {scaled(logical.x), scaled(logical.y), scaled(logical.width), scaled(logical.height)};
}

} // namespace platform
