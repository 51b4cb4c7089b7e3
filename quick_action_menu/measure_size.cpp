/*
 * Wraps a widget in a box of its natural size and reports that size through a callback. Show,
 * resize and layout events ask for a measurement, which runs on a later turn of the event loop.
 * measure() then drops a size that is empty or unchanged.
 */
#include "measure_size.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace qam {

MeasureSize::MeasureSize(QWidget *child, std::function<void(QSizeF)> onSize, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_onSize(std::move(onSize))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The box takes exactly the child's natural size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (child)
        layout->addWidget(child);
}

bool MeasureSize::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Resize:
    case QEvent::LayoutRequest:
        scheduleMeasure();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void MeasureSize::scheduleMeasure()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    // After the frame: the layout has settled by then.
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        measure();
    });
}

void MeasureSize::measure()
{
    // Once the child has moved to another parent, its size is no longer this box's to report.
    if (!m_child || m_child->parentWidget() != this)
        return;
    const QSizeF size = m_child->size();
    if (size.isEmpty() || (m_last && *m_last == size))
        return;
    // Stored before the callback runs, so a nested measure() does not report the same size again.
    m_last = size;
    if (m_onSize)
        m_onSize(size);
}

} // namespace qam
