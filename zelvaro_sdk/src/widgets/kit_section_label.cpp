/*
 * Shows a heading on a band that is painted in an opaque colour, so that what lies behind does not
 * show through. The colour is looked up at each paint from the parent chain, so no copy of it has
 * to be kept in step when the label moves to another surface.
 */
#include "kit_section_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVariant>

namespace zel {

KitSectionLabel::KitSectionLabel(const QString &text, QWidget *parent)
    : ZelWidget(parent)
    , m_label(zelMakeLabel(text))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 8, 16, 4);
    row->addWidget(m_label);
    m_label->setProperty("zelHeading", true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

ZelColor KitSectionLabel::bandColor(std::optional<ZelColor> surface, ZelColor pageBase)
{
    // A translucent surface, say with alpha 128, would let rows show through, so the page base is
    // used instead.
    if (surface && surface->alpha() == 255)
        return *surface;
    return pageBase;
}

ZelColor KitSectionLabel::currentBandColor() const
{
    // A surface view marks its colour with the property "zelSurfaceColor" (ARGB).
    std::optional<ZelColor> surface;
    // The search stops at the nearest ancestor that sets the property, even if its colour is
    // translucent; an opaque one further up is then not considered, and bandColor falls back to
    // the page base.
    for (const QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        const QVariant v = w->property("zelSurfaceColor");
        if (v.isValid()) {
            surface = ZelColor(v.toUInt());
            break;
        }
    }
    return bandColor(surface, zelBackgrounds().base);
}

void KitSectionLabel::applyTheme()
{
    zelStyleLabel(m_label, zelText().labelMedium.withWeight(600), zel().textSecondary);
}

void KitSectionLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), currentBandColor().q());
}

} // namespace zel
