#pragma once

#include "core/pxu_edit_model.h"
#include "core/pxu_input_props.h"
#include "widgets/pxu_input_view.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QDialog;

namespace pxu {

class HintText;

// The edit component: one text input of the eight kinds. Filters act on the
// whole text at each edit; the date kind is read-only and opens a calendar.
class PxuEditView : public PxuInputView
{
    Q_OBJECT
public:
    PxuEditView(ZelPxuState &state, const ZelPxuParent &parent, std::shared_ptr<EditProps> props,
                QWidget *widgetParent = nullptr);

    PxuEditModel::Kind kind() const { return m_kind; }
    QString text() const;
    QLineEdit *lineEdit() const { return m_line; }
    QPlainTextEdit *textEdit() const { return m_multi; }
    // The open date picker, if any.
    QDialog *datePicker() const { return m_picker; }
    Json currentValue() const override;

protected:
    std::optional<QString> check() const override;
    void refreshMessages() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyFilter(const QString &text);
    void openDatePicker();
    void fitLines();
    // The lines the text takes at the field's width, wrapped paragraphs counted per line.
    int shownLines() const;

    std::shared_ptr<EditProps> m_edit;
    PxuEditModel::Kind m_kind;
    QLabel *m_title = nullptr;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_multi = nullptr;
    HintText *m_hint = nullptr;
    QDialog *m_picker = nullptr;
    int m_maxLines = 5;
};

} // namespace pxu
