#pragma once

#include <QDialog>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

class QLineEdit;
class QPushButton;

namespace zel {

// The "Connect new host" dialog: one address field, "Cancel" and "Connect".
// A tap outside does not close it.
class ConnectHostDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ConnectHostDialog(QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QPushButton *connectButton() const { return m_connect; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The field's text once "Connect" closed the dialog, unchanged.
    QString result() const { return m_result; }

    // Shows the dialog over parent and completes with the text; no text when
    // it was cancelled.
    static QCoro::Task<std::optional<QString>> ask(QWidget *parent);

    // The address of what the user typed: trimmed, "https://" in front when it
    // names no scheme, and then only an "https" address, or "http" on a
    // loopback host, that names a host. None for anything else.
    static std::optional<QUrl> addressOf(const QString &text);

private:
    QLineEdit *m_field;
    QPushButton *m_cancel;
    QPushButton *m_connect;
    QString m_result;
};

} // namespace zel
