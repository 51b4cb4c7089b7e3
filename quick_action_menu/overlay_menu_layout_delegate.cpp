/*
 * Turns sizes and offsets into the rectangles of the anchor and menu slots. Both menus are centred
 * on the anchor's shown width, not its natural one. In scroll mode the top padding is added here,
 * because anchorY does not contain it.
 */
#include "overlay_menu_layout_delegate.h"

namespace qam {

QRectF OverlayMenuLayoutDelegate::anchorRect() const
{
    const double y = anchorY + (scrollMode ? padding.top() : 0);
    return QRectF(QPointF(anchorX, y), anchorNaturalSize);
}

QRectF OverlayMenuLayoutDelegate::topRect() const
{
    const double x = anchorX + (anchorSize.width() - topSize.width()) / 2;
    const double y = scrollMode ? padding.top() : anchorY - topSize.height();
    return QRectF(QPointF(x, y), topSize);
}

QRectF OverlayMenuLayoutDelegate::bottomRect() const
{
    const double x = anchorX + (anchorSize.width() - bottomSize.width()) / 2;
    // Adding the scroll offset cancels the scrolling, so the menu stays put on screen: offset 100,
    // viewport 800, menu 150 and padding 10 give y 740. At the end of the scroll that is directly
    // below the anchor.
    const double y = scrollMode
                         ? scrollOffset + viewportHeight - bottomSize.height() - padding.bottom()
                         : anchorY + anchorSize.height();
    return QRectF(QPointF(x, y), bottomSize);
}

OverlayMenuLayoutDelegate::Slots
OverlayMenuLayoutDelegate::performLayout(bool hasAnchor, bool hasTop, bool hasBottom) const
{
    // A slot without a child stays empty rather than getting a zero rectangle.
    Slots placed;
    if (hasAnchor)
        placed.anchor = anchorRect();
    if (hasTop)
        placed.top = topRect();
    if (hasBottom)
        placed.bottom = bottomRect();
    return placed;
}

bool OverlayMenuLayoutDelegate::shouldRelayout(const OverlayMenuLayoutDelegate &old) const
{
    return anchorX != old.anchorX || anchorY != old.anchorY ||
           anchorNaturalSize != old.anchorNaturalSize || anchorSize != old.anchorSize ||
           topSize != old.topSize || bottomSize != old.bottomSize ||
           scrollOffset != old.scrollOffset || contentHeight != old.contentHeight ||
           viewportHeight != old.viewportHeight;
}

} // namespace qam
