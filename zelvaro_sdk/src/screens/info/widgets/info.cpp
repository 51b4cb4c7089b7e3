/*
 * Lays out label and value rows in a section card. Each InfoRow wraps its value widget beside a
 * label column of fixed width, and InfoBox stacks the finished rows and makes their text
 * selectable.
 */
#include "screens/info/widgets/info.h"

#include "kit_label_value.h"
#include "kit_section.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zel {

InfoRow::InfoRow(QString label, QWidget *value, QWidget *parent)
    : ZelWidget(parent)
    , m_label(std::move(label))
    , m_value(value)
{
    setObjectName(QStringLiteral("InfoRow"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new KitLabelValue(m_label, value, kLabelWidth));
}

InfoBox::InfoBox(QList<InfoRow *> rows, QWidget *parent)
    : ZelWidget(parent)
    , m_rows(std::move(rows))
{
    setObjectName(QStringLiteral("InfoBox"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (InfoRow *row : std::as_const(m_rows)) {
        column->addWidget(row);
        // The search goes through all levels below the row, so labels nested inside a value widget
        // are included, but those added after construction are not. Adding to the existing flags
        // keeps abilities such as clickable links.
        for (QLabel *label : row->findChildren<QLabel *>())
            label->setTextInteractionFlags(label->textInteractionFlags() |
                                           Qt::TextSelectableByMouse);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new KitSection(QString(), nullptr, content, QMargins(16, 16, 16, 16),
                                     QMargins(16, 8, 16, 8)));
}

} // namespace zel
