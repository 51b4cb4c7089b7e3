#include "kit_elided_label.h"

#include <QEvent>

namespace zel {

KitElidedLabel::KitElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
}

void KitElidedLabel::setFullText(const QString &text)
{
    if (text == m_full)
        return;
    m_full = text;
    updateGeometry();
    elide();
}

QSize KitElidedLabel::sizeHint() const
{
    // One pixel more than the advance: a text exactly as wide as its box
    // would otherwise be cut at some font sizes.
    return QSize(fontMetrics().horizontalAdvance(m_full) + 1, QLabel::sizeHint().height());
}

QSize KitElidedLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

void KitElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void KitElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        elide();
    }
}

void KitElidedLabel::elide()
{
    setText(fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, width())));
}

} // namespace zel
