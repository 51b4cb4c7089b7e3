/*
 * Draws a text in a rounded box whose colors all come from one tone. colorsFor() serves both
 * applyTheme(), for the label, and paintEvent(), for the box, so the two stay matched.
 */
#include "kit_badge.h"

#include "zel_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace zel {

KitBadge::KitBadge(QString text, KitTone tone, QWidget *parent)
    : ZelWidget(parent)
    , m_tone(tone)
    , m_label(zelMakeLabel(text))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 1, 6, 1);
    row->addWidget(m_label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

KitBadge::Colors KitBadge::colorsFor(const ZelColors &c, KitTone tone)
{
    // Neutral is settled before the palette lookup and takes the general surface, border and
    // secondary text colors.
    if (tone == KitTone::neutral)
        return {c.surfaceRaised, c.border, c.textSecondary};
    const ZelStatusColors &p = kitTonePalette(c, tone);
    return {p.subtle, p.border, p.text};
}

void KitBadge::applyTheme()
{
    zelStyleLabel(m_label, zelText().labelMedium, colorsFor(zel(), m_tone).text);
}

void KitBadge::paintEvent(QPaintEvent *)
{
    const Colors colors = colorsFor(zel(), m_tone);
    QPainter p(this);
    zelPaintBox(p, QRectF(rect()), 6, colors.background, colors.border);
}

} // namespace zel
