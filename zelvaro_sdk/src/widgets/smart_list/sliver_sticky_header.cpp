/*
 * Works out by plain arithmetic where a section's header and body lie for a given scroll offset
 * and paint room.
 */
#include "sliver_sticky_header.h"

#include <algorithm>

namespace zel {

SliverConstraints SliverConstraints::afterLeadingBox(double x) const
{
    SliverConstraints c;
    c.scrollOffset = std::max(0.0, scrollOffset - x);
    c.precedingScrollExtent = precedingScrollExtent + x;
    c.remainingPaintExtent = std::max(0.0, remainingPaintExtent - (x - scrollOffset));
    c.remainingCacheExtent =
        std::max(0.0, remainingCacheExtent - std::max(0.0, x - (scrollOffset + cacheOrigin)));
    c.cacheOrigin = std::max(cacheOrigin, -c.scrollOffset);
    return c;
}

SliverStickyHeaderGeometry
SliverStickyHeaderGeometry::layout(double h, double b, const SliverConstraints &c, bool reverse)
{
    SliverStickyHeaderGeometry g;
    const double so = c.scrollOffset;
    const double rpe = c.remainingPaintExtent;
    g.bodyConstraints = reverse ? c : c.afterLeadingBox(h);
    g.scrollExtent = h + b;
    g.paintExtent = std::min(rpe, std::max(0.0, g.scrollExtent - so));
    g.visible = g.paintExtent > 0;
    if (reverse) {
        // With 600 px of room, a 40 px header and a 1000 px body, the header sits at 560; at
        // offset 700 the body's end holds it at 300.
        g.headerPosition = std::min(std::max(0.0, rpe - h), b - so);
        g.bodyPosition = 0;
    } else {
        // With a 300 px body the header stays at 0 up to offset 300; at 320 it is at -20.
        g.headerPosition = std::min(0.0, b - so);
        g.bodyPosition = std::max(0.0, h - so);
    }
    return g;
}

} // namespace zel
