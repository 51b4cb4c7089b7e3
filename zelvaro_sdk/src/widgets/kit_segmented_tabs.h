#pragma once

#include "zel_widget.h"

#include <QHash>
#include <QStringList>

namespace zel {

// A 44 px segmented tab bar: the selected tab sits on a raised indicator.
// With large text (10 px text above 13 px) the tabs scroll instead of filling.
class KitSegmentedTabs : public ZelWidget
{
    Q_OBJECT
public:
    explicit KitSegmentedTabs(QStringList tabs, int current = 0, QWidget *parent = nullptr);

    static bool scrollsAtTextScale(double textScale) { return 10.0 * textScale > 13.0; }
    int currentIndex() const { return m_current; }
    QStringList tabs() const { return m_tabs; }
    // New labels for the same tabs (a language change); the selection stays.
    void setTabs(QStringList tabs);
    void setCurrentIndex(int index);
    QRect tabRect(int index) const;
    // Room kept right after a tab's label for a view laid over the strip (a
    // badge): the label, cut to fit, and the room are centred together.
    void setTrailing(int index, int width);
    // Where a tab's label is drawn: as wide as its shown text.
    QRect labelRect(int index) const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QFont labelFont(int index) const;
    QString shownLabel(int index) const;

    QStringList m_tabs;
    int m_current;
    QHash<int, int> m_trailing;
};

} // namespace zel
