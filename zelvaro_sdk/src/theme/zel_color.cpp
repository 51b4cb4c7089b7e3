/*
 * Works out colours in floating point and packs them back into 32-bit ARGB. Each channel computed
 * here is rounded to nearest and clamped to 0..255 before it is shifted, so it can't spill into
 * its neighbour.
 */
#include "zel_color.h"

#include <algorithm>
#include <cmath>

namespace zel {

namespace {
int channel(double v)
{
    return std::clamp(int(std::lround(v)), 0, 255);
}
} // namespace

ZelColor ZelColor::withOpacity(double opacity) const
{
    // Opacity replaces the old alpha and doesn't multiply it: 0.5 gives 127.5, which rounds to
    // 128, so the top byte becomes 0x80.
    const quint32 a = quint32(channel(std::clamp(opacity, 0.0, 1.0) * 255.0));
    return ZelColor((a << 24) | (argb & 0x00FFFFFFu));
}

double ZelColor::luminance() const
{
    auto linear = [](int channel8) {
        const double c = channel8 / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(red()) + 0.7152 * linear(green()) + 0.0722 * linear(blue());
}

ZelColor ZelColor::lerp(ZelColor a, ZelColor b, double t)
{
    auto mix = [t](int x, int y) { return quint32(channel(x + (y - x) * t)); };
    return ZelColor((mix(a.alpha(), b.alpha()) << 24) | (mix(a.red(), b.red()) << 16) |
                    (mix(a.green(), b.green()) << 8) | mix(a.blue(), b.blue()));
}

} // namespace zel
