#pragma once

#include "menu_position_calculator.h"

#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace qam {

// Places the three slots of the overlay's content: the lifted anchor, the top
// menu centred above it and the bottom menu centred below it (or, in scroll
// mode, pinned to the bottom of the visible area). Coordinates are inside the
// menu area's content.
struct OverlayMenuLayoutDelegate
{
    double anchorX = 0;
    double anchorY = 0;
    QSizeF anchorNaturalSize;
    QSizeF anchorSize; // as shown: fitted to the screen
    OverlayMenuHorizontalAlignment topAlignment = OverlayMenuHorizontalAlignment::center;
    OverlayMenuHorizontalAlignment bottomAlignment = OverlayMenuHorizontalAlignment::center;
    QSizeF topSize;
    QSizeF bottomSize;
    double scrollOffset = 0;
    StickyMenuBehavior stickyBehavior = StickyMenuBehavior::bottom;
    double contentHeight = 0;
    double viewportHeight = 0;
    bool scrollMode = false;
    QMarginsF padding;

    struct Slots
    {
        // The anchor's box at its natural size; the view is shown scaled about its
        // top-left corner to anchorSize.
        std::optional<QRectF> anchor;
        std::optional<QRectF> top;
        std::optional<QRectF> bottom;
    };
    // Lays out, in the order anchor, top, bottom, only the slots that have a child.
    Slots performLayout(bool hasAnchor, bool hasTop, bool hasBottom) const;
    QRectF anchorRect() const;
    QRectF topRect() const;
    QRectF bottomRect() const;

    bool shouldRelayout(const OverlayMenuLayoutDelegate &old) const;
};

} // namespace qam
