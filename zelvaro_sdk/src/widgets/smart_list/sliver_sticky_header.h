#pragma once

namespace zel {

// The constraints a section of a scrolling list is laid out with, along the
// scroll axis: how far the viewport has scrolled into the section, how much
// paint room is left after what precedes it, and the cache band around.
struct SliverConstraints
{
    double scrollOffset = 0; // so
    double precedingScrollExtent = 0;
    double remainingPaintExtent = 0; // rpe
    double cacheOrigin = 0;          // co, 0 or negative
    double remainingCacheExtent = 0; // rce

    // The constraints of a child that follows a leading box of the given extent.
    SliverConstraints afterLeadingBox(double extent) const;
};

// Where a section's header and body sit: the header pinned to the leading edge
// of the viewport while the body scrolls beneath it and pushed out by the
// body's end. Reversed sections (lists that grow from the far end) lay out the
// body first and pin the header at the far end of their painted area.
struct SliverStickyHeaderGeometry
{
    double scrollExtent = 0;
    double paintExtent = 0;
    bool visible = false;
    double headerPosition = 0; // main-axis position within the painted area
    double bodyPosition = 0;
    SliverConstraints bodyConstraints;

    static SliverStickyHeaderGeometry layout(double headerExtent, double bodyExtent,
                                             const SliverConstraints &constraints, bool reverse);
};

} // namespace zel
