/*
 * Puts a label and an optional trailing widget in one row, with the label stretching so that the
 * trailing widget stays at the end.
 */
#include "kit_field_label.h"

#include <QHBoxLayout>
#include <QLabel>

namespace zel {

KitFieldLabel::KitFieldLabel(const QString &text, QWidget *trailing, QWidget *parent)
    : ZelWidget(parent)
    , m_label(zelMakeLabel(text))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 6);
    row->setSpacing(8);
    row->addWidget(m_label, 1);
    if (trailing)
        row->addWidget(trailing);
    // Keeps spare height in a form from stretching the row.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void KitFieldLabel::applyTheme()
{
    zelStyleLabel(m_label, zelText().labelLarge, zel().textSecondary);
}

} // namespace zel
