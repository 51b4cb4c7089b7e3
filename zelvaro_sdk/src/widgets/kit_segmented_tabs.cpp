/*
 * Draws a strip of equal-width tabs and turns mouse releases into selection changes. Painting, hit
 * testing and label placement go through tabRect, so what is drawn and what reacts share the same
 * edges. A release leads to setCurrentIndex, which stores the index, asks for a repaint and emits
 * currentChanged. Replacing the labels can also move the index, but without that signal.
 */
#include "kit_segmented_tabs.h"

#include "zel_paint.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace zel {

KitSegmentedTabs::KitSegmentedTabs(QStringList tabs, int current, QWidget *parent)
    : ZelWidget(parent)
    , m_tabs(std::move(tabs))
    , m_current(current)
{
    setFixedHeight(44);
    setCursor(Qt::PointingHandCursor);
}

void KitSegmentedTabs::setCurrentIndex(int index)
{
    if (index == m_current || index < 0 || index >= m_tabs.size())
        return;
    // Stored before the signal goes out, so a slot that reads currentIndex sees the new tab.
    m_current = index;
    update();
    Q_EMIT currentChanged(index);
}

void KitSegmentedTabs::setTabs(QStringList tabs)
{
    if (tabs == m_tabs)
        return;
    m_tabs = std::move(tabs);
    // With the index at 4 and two new labels it becomes 1; an empty list gives 0.
    m_current = std::clamp(m_current, 0, std::max(0, int(m_tabs.size()) - 1));
    updateGeometry();
    update();
}

QRect KitSegmentedTabs::tabRect(int index) const
{
    if (m_tabs.isEmpty())
        return QRect();
    const double w = double(width()) / m_tabs.size();
    // Both edges are truncated from the same product, so neighbours meet without gap or overlap: a
    // width of 100 with 3 tabs gives 33, 33 and 34.
    return QRect(int(index * w), 0, int((index + 1) * w) - int(index * w), height());
}

void KitSegmentedTabs::setTrailing(int index, int width)
{
    if (m_trailing.value(index) == width)
        return;
    m_trailing.insert(index, std::max(0, width));
    update();
}

QFont KitSegmentedTabs::labelFont(int index) const
{
    return (index == m_current ? zelText().labelLarge.withWeight(600)
                               : zelText().labelLarge.withWeight(500))
        .font();
}

QString KitSegmentedTabs::shownLabel(int index) const
{
    const QRect room = tabRect(index).adjusted(4, 0, -4, 0);
    const QFontMetrics fm(labelFont(index));
    return fm.elidedText(m_tabs.at(index), Qt::ElideRight,
                         std::max(0, room.width() - m_trailing.value(index)));
}

QRect KitSegmentedTabs::labelRect(int index) const
{
    if (index < 0 || index >= m_tabs.size())
        return QRect();
    const QRect room = tabRect(index).adjusted(4, 0, -4, 0);
    const int width = QFontMetrics(labelFont(index)).horizontalAdvance(shownLabel(index));
    // In a 100 px first tab the room is 92; a 40 px label with 12 px trailing starts at 4 + (92 -
    // 40 - 12) / 2 = 24.
    const int left = room.left() + (room.width() - width - m_trailing.value(index)) / 2;
    return QRect(left, room.top(), width, room.height());
}

QSize KitSegmentedTabs::sizeHint() const
{
    // Measured at the selected weight, so the hint does not depend on which tab is current.
    const QFontMetricsF fm(zelText().labelLarge.withWeight(600).font());
    double widest = 0;
    for (const QString &tab : m_tabs)
        widest = std::max(widest, fm.horizontalAdvance(tab));
    return QSize(int((widest + 8) * m_tabs.size()) + 6, 44);
}

void KitSegmentedTabs::mouseReleaseEvent(QMouseEvent *event)
{
    for (int i = 0; i < m_tabs.size(); ++i)
        if (tabRect(i).contains(event->position().toPoint()))
            setCurrentIndex(i);
}

void KitSegmentedTabs::paintEvent(QPaintEvent *)
{
    const ZelColors &c = zel();
    QPainter p(this);
    zelPaintBox(p, QRectF(rect()), 12, c.surfaceMuted);
    for (int i = 0; i < m_tabs.size(); ++i) {
        const QRect tab = tabRect(i);
        const bool selected = i == m_current;
        if (selected) {
            const QRectF indicator = QRectF(tab).adjusted(3, 3, -3, -3);
            paintBoxShadows(p, indicator, 9, zelShadows().level(1));
            zelPaintBox(p, indicator, 9, c.surface);
        }
        p.setFont(labelFont(i));
        p.setPen((selected ? c.textPrimary : c.textSecondary).q());
        p.drawText(labelRect(i), Qt::AlignCenter, shownLabel(i));
    }
}

} // namespace zel
