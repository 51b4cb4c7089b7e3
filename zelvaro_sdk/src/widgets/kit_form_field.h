#pragma once

#include "zel_widget.h"

#include <QMargins>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace zel {

class KitFieldLabel;

// A labelled form text field: bodyLarge, padding 12 x 10, at least 44 high, filled
// with fieldFill, or with the error tint while it shows a validation error.
class KitFormField : public ZelWidget
{
    Q_OBJECT
public:
    using Validator = std::function<QString(const QString &)>; // error text, or empty

    struct Options
    {
        QString label;
        QString hint;
        int maxLines = 1;
        int minLines = 1;
        QLineEdit *controller = nullptr; // single-line fields only
        QWidget *suffix = nullptr;
        Validator validator;
        std::function<void()> onTap;
        bool readOnly = false;
        QMargins padding;
    };

    explicit KitFormField(Options options, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    // Runs the validator and shows its error; true when valid.
    bool validate();
    bool showsError() const { return !m_error.isEmpty(); }
    ZelColor fillColor() const;
    QWidget *editor() const;

protected:
    void applyTheme() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Options m_o;
    KitFieldLabel *m_label = nullptr;
    QWidget *m_box;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_multi = nullptr;
    QLabel *m_errorLabel;
    QString m_error;
};

} // namespace zel
