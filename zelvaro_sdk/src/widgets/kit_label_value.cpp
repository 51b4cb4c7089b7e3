#include "kit_label_value.h"

#include <QHBoxLayout>
#include <QLabel>

namespace zel {

KitLabelValue::KitLabelValue(const QString &label, QWidget *value, int labelWidth, QWidget *parent)
    : ZelWidget(parent)
    , m_label(zelMakeLabel(label))
    , m_value(value)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(0);
    m_label->setFixedWidth(labelWidth);
    m_label->setWordWrap(true);
    row->addWidget(m_label, 0, Qt::AlignTop);
    if (value)
        row->addWidget(value, 1);
    row->addStretch(0); // takes the room a value of fixed width leaves
    setAccessibleName(label);
}

QLabel *KitLabelValue::valueText(const QString &text)
{
    QLabel *label = zelMakeLabel(text);
    label->setWordWrap(true);
    label->setProperty("zelValueText", true);
    return label;
}

void KitLabelValue::applyTheme()
{
    zelStyleLabel(m_label, zelText().bodyMedium, zel().textSecondary);
    if (!m_value)
        return;
    // Value texts read alike whether they are the value itself or sit inside
    // a composed value (an avatar beside a name).
    QList<QLabel *> texts = m_value->findChildren<QLabel *>();
    if (auto *text = qobject_cast<QLabel *>(m_value))
        texts.prepend(text);
    for (QLabel *text : std::as_const(texts))
        if (text->property("zelValueText").toBool())
            zelStyleLabel(text, zelText().bodyMedium, zel().textStrong);
}

} // namespace zel
