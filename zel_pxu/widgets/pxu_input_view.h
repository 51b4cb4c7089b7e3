#pragma once

#include "core/pxu_props.h"
#include "core/zel_pxu_form.h"
#include "widgets/zel_pxu_state.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace pxu {

// The base of every input component's view: it registers one field with its
// form's scope while it lives. Checks run only when the form validates (on a
// submit); their message stays until the next submit. A view outside a form
// saves nothing and says so once in a "[PXU]" line.
class PxuInputView : public QWidget, public PxuFormField
{
    Q_OBJECT
public:
    PxuInputView(ZelPxuState &state, const ZelPxuParent &parent, std::shared_ptr<PropsBase> props,
                 QWidget *widgetParent = nullptr);
    ~PxuInputView() override;

    bool validateField() override;
    void saveField(ZelPxuForm &form) override;
    QObject *fieldObject() override { return this; }

    // The message of the last check; none when it passed or has not run.
    const std::optional<QString> &checkError() const { return m_checkError; }
    const PropsBase &baseProps() const { return *m_props; }
    // The value the field saves now.
    virtual Json currentValue() const = 0;

protected:
    // The field's check; none when it passes.
    virtual std::optional<QString> check() const = 0;
    // Shows the check's message (or removes it).
    virtual void refreshMessages() = 0;
    // False for a field that has nothing to save in this pass.
    virtual bool savesNow() const { return true; }
    // Writes a value at once (the date kind and the slider); nothing outside a form.
    void writeNow(const Json &value);
    // What this input held before the view was rebuilt; nullptr when nothing.
    const Json *kept() const;
    // Records what the input holds now, for the next rebuild.
    void keep(const Json &held);
    // The key of what this input holds among the view's kept inputs; empty
    // for an input without id.
    QString keptKey() const;

    ZelPxuState *m_state;

    ZelPxuParent m_parent;
    std::shared_ptr<PropsBase> m_props;
    std::optional<QString> m_checkError;
};

} // namespace pxu
