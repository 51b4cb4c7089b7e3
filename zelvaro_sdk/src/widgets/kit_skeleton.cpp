/*
 * Paints one rounded box whose opacity follows a ZelPulse. The pulse is synced when the widget is
 * shown and when the theme changes, and each paint reads its current value.
 */
#include "kit_skeleton.h"

#include "app_localizations.h"
#include "zel_localization_scope.h"
#include "zel_paint.h"
#include "zel_pulse.h"

#include <QPainter>

namespace zel {

KitSkeleton::KitSkeleton(std::optional<double> width, double height, double radius, QWidget *parent)
    : ZelWidget(parent)
    , m_radius(radius)
    , m_pulse(new ZelPulse(this, 1000, 1.0, 0.55, true))
{
    setFixedHeight(qRound(height));
    // Without a width the box expands to what its layout gives; the height stays fixed either way.
    if (width)
        setFixedWidth(qRound(*width));
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    retranslate();
}

double KitSkeleton::opacity() const
{
    return m_pulse->value();
}

void KitSkeleton::retranslate()
{
    setAccessibleName(ZelL10nContext::l10n(this).commonLoading());
}

void KitSkeleton::applyTheme()
{
    m_pulse->sync();
}

void KitSkeleton::showEvent(QShowEvent *event)
{
    m_pulse->sync();
    ZelWidget::showEvent(event);
}

void KitSkeleton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setOpacity(opacity());
    zelPaintBox(p, QRectF(rect()), m_radius, zel().surfaceMuted);
}

} // namespace zel
