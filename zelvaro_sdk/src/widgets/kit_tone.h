#pragma once

#include "zel_colors.h"

namespace zel {

// The tone of pills and badges; it picks the palette of the same name.
enum class KitTone { neutral, primary, success, error, warning };

inline const ZelStatusColors &kitTonePalette(const ZelColors &c, KitTone tone)
{
    switch (tone) {
    case KitTone::primary:
        return c.primary;
    case KitTone::success:
        return c.success;
    case KitTone::error:
        return c.error;
    case KitTone::warning:
        return c.warning;
    case KitTone::neutral:
        break;
    }
    return c.neutral;
}

} // namespace zel
