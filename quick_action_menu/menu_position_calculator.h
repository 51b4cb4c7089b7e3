#pragma once

#include <QMarginsF>
#include <QRectF>
#include <QSizeF>

namespace qam {

// How a menu lines up with the anchor; the overlay centres both menus.
enum class OverlayMenuHorizontalAlignment { left, center, right };
// What stays in view while a menu taller than the screen scrolls.
enum class StickyMenuBehavior { none, top, bottom };
// The three children of the overlay's slot layout.
enum class OverlaySlot { anchor, top, bottom };

// Where the overlay shows the lifted anchor and its menus.
struct MenuPositionResult
{
    // The size at which the anchor copy is shown (fitted to the screen width).
    QSizeF anchorSize;
    // Where the menu area lies in the overlay (window coordinates).
    QRectF menuRect;
    // The anchor copy's top-left corner inside the menu area's content.
    QPointF anchorOffset;
    // The anchor and menus together are taller than the screen allows: the area scrolls.
    bool scrollMode = false;
    // The size of the (possibly scrolling) content inside the menu area.
    QSizeF contentSize;

    // The menu rectangle follows from the other fields and the anchor's place; a
    // result that differs only there needs no new layout.
    bool operator==(const MenuPositionResult &other) const
    {
        return anchorSize == other.anchorSize && anchorOffset == other.anchorOffset &&
               scrollMode == other.scrollMode && contentSize == other.contentSize;
    }
};

size_t qHash(const MenuPositionResult &result, size_t seed = 0);

// The pure layout of the overlay: fits the anchor to the screen width, puts the
// top menu above it and the bottom menu below it, keeps the whole inside the
// padding and switches to a scrolling area when it is too tall.
class MenuPositionCalculator
{
public:
    MenuPositionCalculator(
        QSizeF screenSize, QMarginsF padding,
        OverlayMenuHorizontalAlignment topAlignment = OverlayMenuHorizontalAlignment::center,
        OverlayMenuHorizontalAlignment bottomAlignment = OverlayMenuHorizontalAlignment::center)
        : m_screen(screenSize)
        , m_padding(padding)
        , m_topAlignment(topAlignment)
        , m_bottomAlignment(bottomAlignment)
    {}

    // anchorRect in window coordinates; a zero topSize means "no top menu".
    MenuPositionResult calculate(const QRectF &anchorRect, QSizeF bottomSize,
                                 QSizeF topSize = QSizeF(0, 0)) const;
    // The anchor's x in the content: centred under the wider of the two menus;
    // a menu of width 0 (none, or not measured) does not count.
    static double resolveAnchorX(double anchorWidth, double topWidth, double bottomWidth);

    QSizeF screenSize() const { return m_screen; }
    QMarginsF padding() const { return m_padding; }
    OverlayMenuHorizontalAlignment topAlignment() const { return m_topAlignment; }
    OverlayMenuHorizontalAlignment bottomAlignment() const { return m_bottomAlignment; }

private:
    QSizeF m_screen;
    QMarginsF m_padding;
    OverlayMenuHorizontalAlignment m_topAlignment;
    OverlayMenuHorizontalAlignment m_bottomAlignment;
};

} // namespace qam
