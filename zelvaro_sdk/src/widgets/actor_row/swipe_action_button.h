#pragma once

#include "zel_swipe_action.h"

#include <QAbstractButton>

namespace zel {

// One button of the strip behind a moved row: a rounded box in the action's
// fill colour with its icon and, when there is room (at least 56 x 52), its
// label under it, both in the palette's onFill colour. A button for screen
// readers, named by the label; object name "swipe-action-" + the action's id.
class SwipeActionButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr double kIconSize = 20;
    static constexpr int kLabelMinWidth = 56;
    static constexpr int kLabelMinHeight = 52;

    SwipeActionButton(ZelSwipeAction action, double radius, QWidget *parent = nullptr);

    const ZelSwipeAction &action() const { return m_action; }
    void setAction(const ZelSwipeAction &action);
    // Whether the label is drawn at the current size.
    bool showsLabel() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ZelSwipeAction m_action;
    double m_radius;
};

} // namespace zel
