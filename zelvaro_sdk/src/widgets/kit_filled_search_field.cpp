/*
 * Wraps a line edit, either the caller's or a new one, with a search icon on a filled rounded box.
 * The line edit is made transparent and frameless, so the fill drawn in paintEvent is what the
 * user sees as the field.
 */
#include "kit_filled_search_field.h"

#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_paint.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace zel {

KitFilledSearchField::KitFilledSearchField(QLineEdit *controller, QString placeholder,
                                           std::function<void(const QString &)> onChanged,
                                           QWidget *parent)
    : ZelWidget(parent)
    , m_edit(controller ? controller : new QLineEdit)
    , m_icon(new ZelIcon(zelIconPath("general__search.svg"), 18))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 8, 10);
    row->setSpacing(6);
    row->addWidget(m_icon);
    m_edit->setPlaceholderText(placeholder);
    m_edit->setClearButtonEnabled(true);
    m_edit->setFrame(false);
    m_edit->setInputMethodHints(Qt::ImhNoPredictiveText);
    // Adding the editor to the layout makes it a child of this widget, a caller's editor too, so
    // it is deleted with the field.
    row->addWidget(m_edit, 1);
    // The textChanged signal also fires when code sets the text, not just when the user types.
    if (onChanged)
        connect(m_edit, &QLineEdit::textChanged, this,
                [onChanged](const QString &text) { onChanged(text); });
}

void KitFilledSearchField::applyTheme()
{
    const ZelColors &c = zel();
    m_icon->setColor(c.textDisabled);
    m_edit->setFont(zelText().bodyLarge.font());
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none;"
                                         " padding: 0px; color: %1; }")
                              .arg(c.textPrimary.q().name(QColor::HexArgb)));
    // The style sheet colours the typed text only; the placeholder takes its colour from the
    // palette.
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::PlaceholderText, c.textDisabled.q());
    m_edit->setPalette(pal);
}

void KitFilledSearchField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    zelPaintBox(p, QRectF(rect()), 12, zel().fieldFill);
}

} // namespace zel
