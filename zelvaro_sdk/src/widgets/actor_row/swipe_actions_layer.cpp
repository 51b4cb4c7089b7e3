/*
 * Lays out the action buttons behind a moved row and passes their clicks to a single handler.
 * setState() takes the row's offset, side and armed flag, brings the buttons in line with the
 * action list when that has changed, then calls place(). place() also runs on a resize; it turns
 * the rectangles from the static layout() into button geometry and hides the buttons that got
 * none.
 */
#include "swipe_actions_layer.h"

#include "swipe_action_button.h"
#include "zel_swipe_model.h"

#include <algorithm>
#include <cmath>

namespace zel {

QList<SwipeActionsLayer::Placement> SwipeActionsLayer::layout(double offset, int actionCount,
                                                              bool leading, bool armed, QSizeF area,
                                                              Qt::LayoutDirection direction)
{
    QList<Placement> out;
    const double gap = ZelSwipeModel::kGap;
    // An offset of -156 leaves w = 152, and three actions get b = (152 - 8) / 3 = 48 each. In a
    // strip 360 wide the trailing slots start at 208, 260 and 312 and hold actions 2, 1 and 0.
    const double w = std::abs(offset) - gap;
    if (actionCount < 1 || w <= 0)
        return out;
    const int n = armed ? 1 : actionCount;
    const double b = (w - (n - 1) * gap) / n;
    if (b <= 0)
        return out;
    // In start-to-end coordinates: the box begins at the start for the leading
    // side and ends at the end for the trailing side.
    const double boxStart = leading ? 0 : area.width() - w;
    for (int slot = 0; slot < n; ++slot) {
        const int index = leading ? slot : n - 1 - slot;
        double x = boxStart + slot * (b + gap);
        // Mirrors the box: in a strip 360 wide, a 48 wide button at 0 moves to 312.
        if (direction == Qt::RightToLeft)
            x = area.width() - x - b;
        out.append({index, QRectF(x, 0, b, area.height())});
    }
    return out;
}

SwipeActionsLayer::SwipeActionsLayer(double radius, TapHandler onTap, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("zel-swipe-actions"));
}

void SwipeActionsLayer::setState(double offset, const QList<ZelSwipeAction> &actions, bool leading,
                                 bool armed)
{
    m_offset = offset;
    m_leading = leading;
    m_armed = armed;
    if (actions != m_actions) {
        m_actions = actions;
        while (m_buttons.size() > m_actions.size())
            delete m_buttons.takeLast();
        for (int i = 0; i < m_actions.size(); ++i) {
            if (i < m_buttons.size()) {
                m_buttons[i]->setAction(m_actions[i]);
                continue;
            }
            auto *button = new SwipeActionButton(m_actions[i], m_radius, this);
            // Reads the action at click time, since setAction() may have given a reused button
            // another one.
            connect(button, &QAbstractButton::clicked, this, [this, button] {
                if (m_onTap)
                    m_onTap(button->action());
            });
            m_buttons.append(button);
        }
    }
    place();
}

// Uses isHidden(), which reports the choice made in place() even while the strip itself is not on
// screen.
QList<SwipeActionButton *> SwipeActionsLayer::shownButtons() const
{
    QList<SwipeActionButton *> out;
    for (auto *b : m_buttons)
        if (!b->isHidden())
            out.append(b);
    std::sort(out.begin(), out.end(),
              [](auto *a, auto *b) { return a->geometry().x() < b->geometry().x(); });
    return out;
}

SwipeActionButton *SwipeActionsLayer::button(const QString &actionId) const
{
    for (auto *b : m_buttons)
        if (b->action().id == actionId)
            return b;
    return nullptr;
}

void SwipeActionsLayer::resizeEvent(QResizeEvent *)
{
    place();
}

void SwipeActionsLayer::place()
{
    const auto placements = layout(m_offset, int(m_actions.size()), m_leading, m_armed,
                                   QSizeF(size()), layoutDirection());
    // Starts with all hidden, so while armed only button 0 stays.
    QList<bool> shown(m_buttons.size(), false);
    for (const auto &p : placements) {
        auto *button = m_buttons.value(p.index);
        if (!button)
            continue;
        // Rounded outward so that neighbouring buttons keep their 4 px gap.
        button->setGeometry(QRect(QPoint(int(std::lround(p.rect.left())), 0),
                                  QPoint(int(std::lround(p.rect.right())) - 1, height() - 1)));
        shown[p.index] = true;
    }
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setVisible(shown[i]);
}

} // namespace zel
