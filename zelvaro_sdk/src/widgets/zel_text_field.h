#pragma once

#include "zel_widget.h"

class QLabel;
class QLineEdit;

namespace zel {

// A labelled text field that takes the keyboard focus when it appears; 20 px below.
class ZelTextField : public ZelWidget
{
    Q_OBJECT
public:
    using Validator = std::function<QString(const QString &)>; // error text, or empty

    ZelTextField(QString label, QLineEdit *controller, Validator validator = {},
                 QWidget *parent = nullptr);
    QLineEdit *editor() const { return m_edit; }
    bool validate();
    QString errorText() const;

protected:
    void applyTheme() override;
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_label;
    QLineEdit *m_edit;
    QLabel *m_error;
    Validator m_validator;
    bool m_focusedOnce = false;
};

} // namespace zel
