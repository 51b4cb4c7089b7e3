/*
 * Turns a tile count and a space into rectangles, without touching a widget. compute() tries every
 * column count from one up to the number of tiles, then settles for the arrangement with the
 * fewest empty cells among those nearly as large as the largest. When even the largest tiles are
 * too narrow, scrollingLayout() fixes the width first and lets the height grow. Both hand their
 * result to place(), which does the positioning.
 */
#include "screens/meeting/video/call_grid_layout.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace zel {

namespace {

// One trial arrangement.
struct Candidate
{
    int columns;
    int rows;
    double width;
    double height;
    int empty;
    double area() const { return width * height; }
};

int rowsFor(int count, int columns)
{
    // Rounds up, so a part-filled last row counts: 7 tiles in 3 columns make 9 / 3 = 3 rows. The
    // column count must be at least 1.
    return (count + columns - 1) / columns;
}

} // namespace

const CallGridLayout &CallGridLayout::empty()
{
    static const CallGridLayout layout;
    return layout;
}

CallGridLayout CallGridLayout::compute(int count, const QMarginsF &insets, const QSizeF &available)
{
    const double usableWidth = available.width() - insets.left() - insets.right();
    const double usableHeight = available.height() - insets.top() - insets.bottom();
    // The negated comparisons also turn away NaN, which a plain "<= 0" would let through.
    if (count <= 0 || !(usableWidth > 0) || !(usableHeight > 0))
        return empty();

    std::vector<Candidate> candidates;
    candidates.reserve(size_t(count));
    std::optional<size_t> best;
    for (int c = 1; c <= count; ++c) {
        const int r = rowsFor(count, c);
        const double cellWidth = (usableWidth - (c - 1) * kGap) / c;
        const double cellHeight = (usableHeight - (r - 1) * kGap) / r;
        // With many columns or rows the gaps alone can use up the space. Skipped counts mean that
        // an index into candidates is not the column count less one.
        if (!(cellWidth > 0) || !(cellHeight > 0))
            continue;
        // A cell of 400 x 180 is limited by its height to 320 x 180, which is 16:9; a cell of 300
        // x 500 is cut to a 300 x 300 square.
        const double width = std::min(cellWidth, cellHeight * 16.0 / 9.0);
        const double height = std::min(cellHeight, width);
        candidates.push_back({c, r, width, height, c * r - count});
        // Being strictly greater, the test keeps the arrangement with fewer columns when areas are
        // equal.
        if (!best || candidates.back().area() > candidates[*best].area())
            best = candidates.size() - 1;
    }
    if (!best || candidates[*best].width < kMinTileWidth)
        return scrollingLayout(count, available, insets, usableWidth);

    // If the largest tile has an area of 60000, those from 54000 up compete. Fewer empty cells
    // win, then the larger area. The largest itself always qualifies, so it is a valid first
    // choice.
    const double threshold = 0.9 * candidates[*best].area();
    size_t choice = *best;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const Candidate &k = candidates[i];
        if (k.area() < threshold)
            continue;
        const Candidate &current = candidates[choice];
        if (k.empty < current.empty || (k.empty == current.empty && k.area() > current.area()))
            choice = i;
    }
    const Candidate &chosen = candidates[choice];
    return place(chosen.columns, count, insets, chosen.rows, false, available, chosen.height,
                 chosen.width);
}

CallGridLayout CallGridLayout::scrollingLayout(int count, const QSizeF &available,
                                               const QMarginsF &insets, double usableWidth)
{
    // n columns need 200n + 10(n - 1), hence the gap added on both sides of the division. A width
    // of 640 gives 650 / 210, so 3 columns of about 206.7 each. Below 200 there is still one
    // column, as narrow as the space.
    const int columns = std::max(1, int(std::floor((usableWidth + kGap) / (kMinTileWidth + kGap))));
    const int rows = rowsFor(count, columns);
    const double width = (usableWidth - (columns - 1) * kGap) / columns;
    const double height = width * 3.0 / 4.0;
    return place(columns, count, insets, rows, true, available, height, width);
}

CallGridLayout CallGridLayout::place(int columns, int count, const QMarginsF &insets, int rows,
                                     bool scrolling, const QSizeF &available, double tileHeight,
                                     double tileWidth)
{
    const double usableWidth = available.width() - insets.left() - insets.right();
    const double usableHeight = available.height() - insets.top() - insets.bottom();
    const double block = rows * tileHeight + (rows - 1) * kGap;
    double top = insets.top();
    // A block higher than the space starts at the top inset rather than above it.
    if (!scrolling)
        top += std::max(0.0, (usableHeight - block) / 2);

    CallGridLayout out;
    out.scrolling = scrolling;
    out.rects.reserve(count);
    for (int i = 0; i < rows; ++i) {
        const int inRow = std::min(columns, count - columns * i);
        if (inRow <= 0)
            break;
        // The start is worked out from this row's own tile count, so a short last row is centred
        // under the full ones.
        const double start =
            insets.left() + (usableWidth - (inRow * tileWidth + (inRow - 1) * kGap)) / 2;
        const double y = top + i * (tileHeight + kGap);
        for (int j = 0; j < inRow; ++j)
            out.rects.append(QRectF(start + j * (tileWidth + kGap), y, tileWidth, tileHeight));
    }
    // A scrolling grid counts both insets into its height; a fixed one reports exactly the given
    // height.
    out.contentHeight = scrolling ? top + block + insets.bottom() : available.height();
    return out;
}

} // namespace zel
