#pragma once

#include "zel_swipe_action.h"

#include <QList>
#include <QRectF>
#include <QWidget>

#include <functional>

namespace zel {

class SwipeActionButton;

// The strip of buttons behind a moved row, filling the row's slot inside its
// margin. For an offset x it shows the side's actions (only the first while
// armed) in a box |x| - 4 wide, 4 apart, at the start (leading) or the end
// (trailing) of the strip; trailing actions stand in reverse order so that the
// first action of either side is the one nearest the row's edge.
class SwipeActionsLayer : public QWidget
{
    Q_OBJECT
public:
    using TapHandler = std::function<void(const ZelSwipeAction &)>;

    // Where each shown action goes, in the strip's coordinates.
    struct Placement
    {
        int index = 0; // into the side's action list
        QRectF rect;
    };
    // Nothing for no actions, |offset| - 4 <= 0, or a button width <= 0.
    static QList<Placement> layout(double offset, int actionCount, bool leading, bool armed,
                                   QSizeF area, Qt::LayoutDirection direction);

    SwipeActionsLayer(double radius, TapHandler onTap, QWidget *parent = nullptr);

    void setState(double offset, const QList<ZelSwipeAction> &actions, bool leading, bool armed);
    // The buttons now shown, in their on-screen order from left to right.
    QList<SwipeActionButton *> shownButtons() const;
    SwipeActionButton *button(const QString &actionId) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    double m_radius;
    TapHandler m_onTap;
    double m_offset = 0;
    QList<ZelSwipeAction> m_actions;
    bool m_leading = false;
    bool m_armed = false;
    QList<SwipeActionButton *> m_buttons; // one per action of m_actions
};

} // namespace zel
