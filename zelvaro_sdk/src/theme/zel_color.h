#pragma once

#include <QColor>
#include <QtGlobal>

namespace zel {

// One design-token colour: a 32-bit ARGB value that can live in constexpr tables.
struct ZelColor
{
    quint32 argb = 0;

    constexpr ZelColor() = default;
    constexpr explicit ZelColor(quint32 value)
        : argb(value)
    {}

    constexpr int alpha() const { return int(argb >> 24); }
    constexpr int red() const { return int((argb >> 16) & 0xFF); }
    constexpr int green() const { return int((argb >> 8) & 0xFF); }
    constexpr int blue() const { return int(argb & 0xFF); }

    QColor q() const { return QColor::fromRgba(argb); }
    operator QColor() const { return q(); }

    // The same colour with its alpha replaced (opacity 0..1).
    ZelColor withOpacity(double opacity) const;
    // Each channel moves linearly between a and b; t outside 0..1 extrapolates and clamps.
    static ZelColor lerp(ZelColor a, ZelColor b, double t);

    // Relative luminance (sRGB, linearised channels) from 0 to 1.
    double luminance() const;
    // A colour on which dark text reads better: luminance above 0.53.
    bool isLight() const { return luminance() > 0.53; }

    constexpr bool operator==(const ZelColor &) const = default;
};

} // namespace zel
