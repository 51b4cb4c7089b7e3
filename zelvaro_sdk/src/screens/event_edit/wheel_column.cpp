/*
 * Paints a column of text rows around a fixed middle band and turns it by wheel, drag, tap or
 * arrow key. Every input handler computes a target index and passes it to turnTo, which leaves the
 * clamping to setCurrentIndex and emits only if the index really moved. The index stays between 0
 * and the last item, and is 0 for an empty list.
 */
#include "wheel_column.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace zel {

WheelColumn::WheelColumn(QStringList items, QString name, QWidget *parent)
    : ZelWidget(parent)
    , m_items(std::move(items))
{
    setObjectName(name);
    setAccessibleName(name);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(kRowHeight * 3);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

void WheelColumn::setItems(QStringList items)
{
    m_items = std::move(items);
    // A shorter list pulls the index back, silently: 30 becomes 27 with 28 items. The inner max
    // keeps the upper bound from becoming -1 for an empty list, which std::clamp does not allow.
    m_current = std::clamp(m_current, 0, std::max(0, count() - 1));
    updateGeometry();
    update();
}

QString WheelColumn::currentText() const
{
    return m_current < count() ? m_items[m_current] : QString();
}

void WheelColumn::setCurrentIndex(int index)
{
    const int next = std::clamp(index, 0, std::max(0, count() - 1));
    if (next == m_current)
        return;
    m_current = next;
    update();
}

void WheelColumn::turnTo(int index)
{
    const int before = m_current;
    setCurrentIndex(index);
    if (m_current != before)
        Q_EMIT turned(m_current);
}

QSize WheelColumn::sizeHint() const
{
    const QFontMetrics fm(zelText().titleMedium.font());
    int width = 0;
    // Measuring stops after 400 items to bound the cost; a wider item further down does not count.
    for (const QString &item : m_items.mid(0, 400))
        width = std::max(width, fm.horizontalAdvance(item));
    return QSize(width + 24, kRowHeight * kVisibleRows);
}

void WheelColumn::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const ZelColors &c = zel();
    const int mid = height() / 2;
    const QRectF band(2, mid - kRowHeight / 2.0, width() - 4, kRowHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(c.surfaceSelected.q());
    p.drawRoundedRect(band, 8, 8);
    const ZelTextStyle &style = zelText().titleMedium;
    p.setFont(style.font());
    // The extra row covers those cut off at the edges: a height of 180 gives 180 / 72 + 1 = 3 rows
    // each way.
    const int reach = height() / (2 * kRowHeight) + 1;
    for (int offset = -reach; offset <= reach; ++offset) {
        const int index = m_current + offset;
        if (index < 0 || index >= count())
            continue;
        const QRect row(0, mid - kRowHeight / 2 + offset * kRowHeight, width(), kRowHeight);
        QColor color = (offset == 0 ? c.textStrong : c.textSecondary).q();
        // Rows fade with distance: 0.75, 0.5, then 0.25 from the third on.
        if (offset != 0)
            color.setAlphaF(color.alphaF() * std::max(0.25, 1.0 - 0.25 * std::abs(offset)));
        p.setPen(color);
        p.drawText(row, Qt::AlignCenter, m_items[index]);
    }
}

void WheelColumn::wheelEvent(QWheelEvent *event)
{
    // Small deltas add up until a full step of 120: three of 50 make one step and leave 30. A
    // positive delta moves to a lower index.
    m_wheelRest += event->angleDelta().y();
    const int steps = m_wheelRest / 120;
    m_wheelRest -= steps * 120;
    if (steps != 0)
        turnTo(m_current - steps);
    event->accept();
}

void WheelColumn::mousePressEvent(QMouseEvent *event)
{
    m_dragging = true;
    m_dragY = int(event->position().y());
    m_dragStartIndex = m_current;
    event->accept();
}

void WheelColumn::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    const int dy = int(event->position().y()) - m_dragY;
    // Counted from the index at the press, so rounding does not build up: 80 pixels down from
    // index 10 gives 8.
    turnTo(m_dragStartIndex - dy / kRowHeight);
}

void WheelColumn::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragging && std::abs(int(event->position().y()) - m_dragY) < 4) {
        // A tap on a row above or below the band turns to that row.
        const int offset =
            int(std::floor((event->position().y() - height() / 2.0) / kRowHeight + 0.5));
        // At height 180 a tap at y = 130 gives floor(40 / 36 + 0.5) = 1, the row below the band.
        if (offset != 0)
            turnTo(m_current + offset);
    }
    m_dragging = false;
}

void WheelColumn::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up)
        turnTo(m_current - 1);
    else if (event->key() == Qt::Key_Down)
        turnTo(m_current + 1);
    else
        ZelWidget::keyPressEvent(event);
}

} // namespace zel
