/*
 * Wraps a child without margins and lets any widget ask whether such a wrapper is among its
 * ancestors.
 */
#include "kit_flat_sections.h"

#include <QVBoxLayout>

namespace zel {

KitFlatSections::KitFlatSections(QWidget *child, QWidget *parent)
    : ZelWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
}

bool KitFlatSections::of(const QWidget *widget)
{
    // The search starts at the parent, so a marker does not count as lying above itself.
    for (const QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (qobject_cast<const KitFlatSections *>(w))
            return true;
    return false;
}

} // namespace zel
