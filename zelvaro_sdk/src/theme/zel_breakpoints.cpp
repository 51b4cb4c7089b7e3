/*
 * Sorts windows into classes by width and tells tablets by the shorter side, taking sizes from the
 * media query when given a widget.
 */
#include "zel_breakpoints.h"

#include "zel_media_query.h"

#include <algorithm>
#include <cmath>

namespace zel {

ZelWindowSize ZelBreakpoints::forWidth(double width)
{
    // The caller of passes NaN when a widget has no media query, so an unknown width counts as
    // expanded.
    if (std::isnan(width))
        return ZelWindowSize::expanded;
    if (width < 600)
        return ZelWindowSize::compact;
    if (width <= 1024)
        return ZelWindowSize::medium;
    return ZelWindowSize::expanded;
}

ZelWindowSize ZelBreakpoints::of(const QWidget *widget)
{
    const auto media = ZelMediaQuery::of(widget);
    return forWidth(media ? media->size.width() : std::nan(""));
}

bool ZelBreakpoints::isTabletSize(const QSizeF &size)
{
    // A size of 1000 x 500 fails, because its shorter side is 500.
    return std::min(size.width(), size.height()) >= 600;
}

bool ZelBreakpoints::isTabletDevice(const QWidget *widget)
{
    const auto media = ZelMediaQuery::of(widget);
    return media && isTabletSize(media->size);
}

} // namespace zel
