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
    const quint32 a = quint32(channel(std::clamp(opacity, 0.0, 1.0) * 255.0));
    return ZelColor((a << 24) | (argb & 0x00FFFFFFu));
}

ZelColor ZelColor::lerp(ZelColor a, ZelColor b, double t)
{
    auto mix = [t](int x, int y) { return quint32(channel(x + (y - x) * t)); };
    return ZelColor((mix(a.alpha(), b.alpha()) << 24) | (mix(a.red(), b.red()) << 16) |
                    (mix(a.green(), b.green()) << 8) | mix(a.blue(), b.blue()));
}

} // namespace zel
