#pragma once

#include "core/pxu_input_props.h"
#include "core/pxu_phone_check.h"
#include "widgets/pxu_input_view.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace pxu {

class HintText;

// The phone component: a country-code drop-down beside a number field,
// checked by its own rule (required, then the pattern) and saved as
// {"countryCode", "number"}.
class PxuPhoneView : public PxuInputView
{
    Q_OBJECT
public:
    PxuPhoneView(ZelPxuState &state, const ZelPxuParent &parent, std::shared_ptr<PhoneProps> props,
                 QWidget *widgetParent = nullptr);

    QString countryCode() const { return m_code; }
    QString fullNumber() const;
    QComboBox *codeBox() const { return m_box; }
    QLineEdit *numberField() const { return m_number; }
    Json currentValue() const override;

protected:
    std::optional<QString> check() const override;
    void refreshMessages() override;

private:
    void keepHeld();

    std::shared_ptr<PhoneProps> m_phone;
    PxuPhoneCheck m_check;
    QString m_code;
    QComboBox *m_box;
    QLineEdit *m_number;
    HintText *m_hint;
};

} // namespace pxu
