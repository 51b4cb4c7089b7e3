#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

class QPushButton;

namespace zel {

class CallKit;

// The call's reactions: one button per emoji; a tap publishes it for
// everyone in the call and closes the dialog.
class CallReactionsDialog : public QDialog
{
    Q_OBJECT
public:
    // Opens the dialog over the context's window; it deletes itself on close.
    static CallReactionsDialog *open(QWidget *context, CallKit &kit);

    QList<QPushButton *> emojiButtons() const { return m_buttons; }

private:
    CallReactionsDialog(QWidget *parent, CallKit &kit);

    QPointer<CallKit> m_kit;
    QList<QPushButton *> m_buttons;
};

} // namespace zel
