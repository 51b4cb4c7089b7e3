/*
 * A labelled line edit with an error line below it. The error appears or goes away only when
 * validate() is called, not while typing, and errorText() reads the result of the last call.
 */
#include "zel_text_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace zel {

ZelTextField::ZelTextField(QString label, QLineEdit *controller, Validator validator,
                           QWidget *parent)
    : ZelWidget(parent)
    , m_label(zelMakeLabel(label))
    , m_edit(controller ? controller : new QLineEdit)
    , m_error(zelMakeLabel({}))
    , m_validator(std::move(validator))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 20);
    column->setSpacing(0);
    column->addWidget(m_label);
    column->addSpacing(6);
    // The layout makes the edit a child of this field, so a controller passed in is deleted with
    // it.
    column->addWidget(m_edit);
    m_error->setContentsMargins(12, 4, 12, 0);
    m_error->hide();
    column->addWidget(m_error);
}

bool ZelTextField::validate()
{
    // An empty message means valid, as does a missing validator.
    const QString error = m_validator ? m_validator(m_edit->text()) : QString();
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    m_edit->setProperty("zelError", !error.isEmpty());
    // Style sheet rules that test a property are applied on polishing, so the new zelError value
    // needs this round.
    m_edit->style()->unpolish(m_edit);
    m_edit->style()->polish(m_edit);
    return error.isEmpty();
}

QString ZelTextField::errorText() const
{
    return m_error->text();
}

void ZelTextField::applyTheme()
{
    zelStyleLabel(m_label, zelText().labelLarge, zel().textStrong);
    zelStyleLabel(m_error, zelText().bodySmall, zel().error.text);
}

void ZelTextField::showEvent(QShowEvent *event)
{
    ZelWidget::showEvent(event);
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        // Waits until the event loop runs again, after the showing is done; the timer is dropped
        // if the edit is deleted first.
        QTimer::singleShot(0, m_edit, [edit = m_edit] { edit->setFocus(); });
    }
}

} // namespace zel
