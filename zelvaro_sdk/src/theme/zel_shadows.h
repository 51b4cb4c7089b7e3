#pragma once

#include "zel_color.h"

#include <QRectF>

#include <array>
#include <vector>

class QPainter;

namespace zel {

// One box shadow; x offset is always 0 and the blur style normal.
struct ZelBoxShadow
{
    ZelColor color;
    double dy = 0;
    double blur = 0;
    double spread = 0;
    constexpr bool operator==(const ZelBoxShadow &) const = default;
};

using ZelShadowList = std::vector<ZelBoxShadow>;

// Nine elevation levels, level1 to level9.
struct ZelShadows
{
    std::array<ZelShadowList, 9> levels;

    const ZelShadowList &level(int n) const { return levels.at(size_t(n - 1)); }

    static const ZelShadows &light();
    static const ZelShadows &dark();

    bool operator==(const ZelShadows &) const = default;
};

// Paints the shadows of a rounded box (our own code: Qt has no multi-layer shadow
// with spread). Each layer is the box grown by its spread, moved down by its
// offset and blurred with a Gaussian of sigma blur / 2.
void paintBoxShadows(QPainter &painter, const QRectF &box, double radius,
                     const ZelShadowList &shadows);
// Forgets the blurred layers paintBoxShadows keeps for the sizes it painted.
void clearBoxShadowCache();
// How far the shadows reach outside the box on each side, for margins.
double shadowExtent(const ZelShadowList &shadows);

} // namespace zel
