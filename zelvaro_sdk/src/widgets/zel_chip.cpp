/*
 * Lays one label inside fixed margins and paints a rounded box behind it, with text, fill and
 * border all derived from the one stored colour.
 */
#include "zel_chip.h"

#include "zel_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace zel {

ZelChip::ZelChip(QString text, ZelColor color, QWidget *parent)
    : ZelWidget(parent)
    , m_color(color)
    , m_label(zelMakeLabel(text))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 8, 2);
    row->addWidget(m_label);
    // Keeps layouts from stretching the chip beyond its hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ZelChip::applyTheme()
{
    zelStyleLabel(m_label, zelText().labelMedium, m_color);
}

void ZelChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    zelPaintBox(p, QRectF(rect()), 6, background(), border());
}

} // namespace zel
