/*
 * Computes, without touching a widget, where the lifted anchor and its menus go. calculate() first
 * fits the anchor to the width inside the padding, then sums the heights to choose between a still
 * and a scrolling layout, and finally clamps the menu area into the screen. The anchor offset is
 * relative to the content, not to the screen.
 */
#include "menu_position_calculator.h"

#include <QHashFunctions>

#include <algorithm>

namespace qam {

namespace {
// std::clamp requires lo <= hi; a screen smaller than its padding gives the
// lower bound, as a clamp that tests the upper bound first would not.
double clampLow(double value, double lo, double hi)
{
    return std::max(lo, std::min(value, hi));
}
} // namespace

size_t qHash(const MenuPositionResult &r, size_t seed)
{
    return qHashMulti(seed, r.anchorSize.width(), r.anchorSize.height(), r.menuRect.x(),
                      r.menuRect.y(), r.menuRect.width(), r.menuRect.height(), r.anchorOffset.x(),
                      r.anchorOffset.y(), r.scrollMode, r.contentSize.width(),
                      r.contentSize.height());
}

MenuPositionResult MenuPositionCalculator::calculate(const QRectF &anchorRect, QSizeF bottomSize,
                                                     QSizeF topSize) const
{
    // A screen narrower than its padding leaves no room rather than a negative one.
    const double available = std::max(0.0, m_screen.width() - m_padding.left() - m_padding.right());
    QSizeF anchor = anchorRect.size();
    // Width and height shrink by the same factor: 760 by 100 with 380 available becomes 380 by 50.
    if (available < anchor.width() && anchor.width() > 0)
        anchor = QSizeF(available, anchor.height() * available / anchor.width());

    const double totalHeight = anchor.height() + topSize.height() + bottomSize.height();
    const double menuWidth =
        std::clamp(std::max({anchor.width(), topSize.width(), bottomSize.width()}), 0.0, available);
    const bool scrollMode = m_screen.height() - m_padding.top() - m_padding.bottom() < totalHeight;
    const double anchorX = resolveAnchorX(anchor.width(), topSize.width(), bottomSize.width());
    // On a screen 400 wide with padding 10, a menu 200 wide and an anchor at x 300, the upper
    // bound is 190, so the menu moves left to 190.
    const double menuX = clampLow(anchorRect.left(), m_padding.left(),
                                  m_screen.width() - m_padding.right() - menuWidth);

    MenuPositionResult result;
    result.anchorSize = anchor;
    result.scrollMode = scrollMode;
    result.anchorOffset = QPointF(anchorX, topSize.height());
    if (scrollMode) {
        result.menuRect = QRectF(menuX, 0, menuWidth, m_screen.height());
        // Scrolling content carries the padding itself, as the area covers the full screen height.
        result.contentSize = QSizeF(menuWidth, totalHeight + m_padding.top() + m_padding.bottom());
    } else {
        // Starting a top menu's height above the anchor leaves the anchor at its old height unless
        // a screen edge pushes it.
        const double menuY = clampLow(anchorRect.top() - topSize.height(), m_padding.top(),
                                      m_screen.height() - m_padding.bottom() - totalHeight);
        result.menuRect = QRectF(menuX, menuY, menuWidth, totalHeight);
        result.contentSize = QSizeF(menuWidth, totalHeight);
    }
    return result;
}

double MenuPositionCalculator::resolveAnchorX(double anchorWidth, double topWidth,
                                              double bottomWidth)
{
    const double u = topWidth > 0 ? (topWidth - anchorWidth) / 2 : 0;
    const double v = bottomWidth > 0 ? (bottomWidth - anchorWidth) / 2 : 0;
    // Anchor 100, top 160 and bottom 220 give 30 and 60, so 60; an anchor wider than both menus
    // gives 0, never a negative offset.
    return std::max({u, v, 0.0});
}

} // namespace qam
