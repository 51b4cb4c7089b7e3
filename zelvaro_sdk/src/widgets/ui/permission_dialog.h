#pragma once

#include <QDialog>

class QPushButton;

namespace zel {

// The alert that explains a refused permission: the title "Permissions
// required", the explanation and two actions, "Cancel" (closes) and "Open
// settings" (closes and asks for the application's settings page). Window
// modal over the calling view's window; it never blocks the event loop.
class PermissionDialog : public QDialog
{
    Q_OBJECT
public:
    static PermissionDialog *open(QWidget *context, const QString &text);

    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *settingsButton() const { return m_settings; }
    QString text() const { return m_text; }

private:
    PermissionDialog(QWidget *parent, const QString &text);
    QPushButton *m_cancel;
    QPushButton *m_settings;
    QString m_text;
};

} // namespace zel
