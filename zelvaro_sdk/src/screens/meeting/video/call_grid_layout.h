#pragma once

#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>

namespace zel {

// Where the tiles of the call grid go: for a tile count and the space the
// grid gets, the largest tiles between square and 16:9 with few empty cells,
// or, when those would be narrower than 200, a scrolling grid of 4:3 tiles.
// A pure computation; the view only places tiles at its rectangles.
struct CallGridLayout
{
    static constexpr double kGap = 10;
    static constexpr double kMinTileWidth = 200;

    // One per tile, in tile order, relative to the grid's box.
    QList<QRectF> rects;
    double contentHeight = 0;
    bool scrolling = false;

    bool isEmpty() const { return rects.isEmpty(); }
    bool operator==(const CallGridLayout &) const = default;

    // No rectangles, height 0, not scrolling.
    static const CallGridLayout &empty();

    static CallGridLayout compute(int count, const QMarginsF &insets, const QSizeF &available);

    // A fixed (or scrolling) arrangement of `columns` x `rows` tiles of the
    // given size, every row centred, the block centred vertically unless it scrolls.
    static CallGridLayout place(int columns, int count, const QMarginsF &insets, int rows,
                                bool scrolling, const QSizeF &available, double tileHeight,
                                double tileWidth);
    // As many 4:3 columns of at least 200 as the usable width holds.
    static CallGridLayout scrollingLayout(int count, const QSizeF &available,
                                          const QMarginsF &insets, double usableWidth);
};

} // namespace zel
