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
    m_current = index;
    update();
    Q_EMIT currentChanged(index);
}

void KitSegmentedTabs::setTabs(QStringList tabs)
{
    if (tabs == m_tabs)
        return;
    m_tabs = std::move(tabs);
    m_current = std::clamp(m_current, 0, std::max(0, int(m_tabs.size()) - 1));
    updateGeometry();
    update();
}

QRect KitSegmentedTabs::tabRect(int index) const
{
    if (m_tabs.isEmpty())
        return QRect();
    const double w = double(width()) / m_tabs.size();
    return QRect(int(index * w), 0, int((index + 1) * w) - int(index * w), height());
}

QSize KitSegmentedTabs::sizeHint() const
{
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
        const ZelTextStyle style =
            selected ? zelText().labelLarge.withWeight(600) : zelText().labelLarge.withWeight(500);
        p.setFont(style.font());
        p.setPen((selected ? c.textPrimary : c.textSecondary).q());
        const QRect text = tab.adjusted(4, 0, -4, 0);
        p.drawText(text, Qt::AlignCenter,
                   p.fontMetrics().elidedText(m_tabs.at(i), Qt::ElideRight, text.width()));
    }
}

} // namespace zel
