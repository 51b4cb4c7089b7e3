/*
 * Ties an input's view to its form and to the store of entered values in the render state. The
 * view registers on construction and leaves on destruction; in between the form can validate and
 * save it. Kept values live in the state, so they outlast the view and a rebuilt input with the
 * same key finds them again.
 */
#include "widgets/pxu_input_view.h"

namespace pxu {

PxuInputView::PxuInputView(ZelPxuState &state, const ZelPxuParent &parent,
                           std::shared_ptr<PropsBase> props, QWidget *widgetParent)
    : QWidget(widgetParent)
    , m_state(&state)
    , m_parent(parent)
    , m_props(std::move(props))
{
    if (m_parent.form)
        m_parent.form->addField(this);
    else
        pxuLog(QStringLiteral("[PXU][%1] id=%2 is outside a form: it saves nothing")
                   .arg(m_props->kind, m_props->id));
}

PxuInputView::~PxuInputView()
{
    if (m_parent.form)
        m_parent.form->removeField(this);
}

bool PxuInputView::validateField()
{
    // refreshMessages takes no argument, so the result has to be stored before it is called.
    m_checkError = check();
    refreshMessages();
    return !m_checkError;
}

void PxuInputView::saveField(ZelPxuForm &form)
{
    if (savesNow())
        form.save(m_props->id, currentValue());
}

void PxuInputView::writeNow(const Json &value)
{
    if (m_parent.form)
        m_parent.form->save(m_props->id, value);
}

QString PxuInputView::keptKey() const
{
    if (m_props->id.isEmpty())
        return {};
    // The form's key holds its position in the page. Each part goes with its
    // length, so no id can pass for another part.
    const QString form = m_parent.form ? m_parent.form->stateKey() : QString();
    // Kind slider, form key f1, section s and id age give slider-2:f1/1:s/age.
    return m_props->kind + QLatin1Char('-') + QString::number(form.size()) + QLatin1Char(':') +
           form + QLatin1Char('/') + QString::number(m_parent.sectionId.size()) + QLatin1Char(':') +
           m_parent.sectionId + QLatin1Char('/') + m_props->id;
}

const Json *PxuInputView::kept() const
{
    const QString key = keptKey();
    if (key.isEmpty())
        return nullptr;
    // Looked up with find, since operator[] would add an empty entry for an input that has kept
    // nothing.
    const auto it = m_state->keptInputs.find(key);
    return it == m_state->keptInputs.end() ? nullptr : &it->second;
}

void PxuInputView::keep(const Json &held)
{
    const QString key = keptKey();
    if (!key.isEmpty())
        m_state->keptInputs[key] = held;
}

} // namespace pxu
