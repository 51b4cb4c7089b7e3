/*
 * Shows a failed build as two labels stacked in the middle of the panel, held there by stretches
 * above and below.
 */
#include "widgets/ds_error_widget.h"

#include <QLabel>
#include <QVBoxLayout>

namespace pxu {

DSErrorWidget::DSErrorWidget(const QString &message, QWidget *parent)
    : QWidget(parent)
    , m_message(message)
{
    setObjectName(QStringLiteral("pxu_error_panel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);
    layout->addStretch();
    for (const QString &text : {QStringLiteral("error_build"), message}) {
        auto *label = new QLabel(text, this);
        // Left to itself QLabel guesses the format, and a message holding tags could be drawn as
        // rich text.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setContentsMargins(5, 5, 5, 5);
        layout->addWidget(label);
    }
    layout->addStretch();
}

} // namespace pxu
