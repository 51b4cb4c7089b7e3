#pragma once

#include "models/access_user.h"
#include "models/zel_user.h"

#include <QDialog>

#include <functional>
#include <optional>

class QPushButton;

namespace zel {

// Edits one set of access rights, for one user or for users about to be
// added. Confirm closes the dialog, then runs the save action with the
// rights; cancel closes it and saves nothing.
class AccessDialog : public QDialog
{
    Q_OBJECT
public:
    AccessDialog(std::optional<ZelUser> user, std::optional<AccessUserPrivs> privs,
                 std::function<void(AccessUserPrivs)> onSave, QWidget *parent = nullptr);

    const AccessUserPrivs &edited() const { return m_edited; }
    // The chips in order: view, edit, remove, sign, execute.
    QList<QPushButton *> chips() const { return m_chips; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The confirm button shows the error colour (every right off).
    bool confirmRemoves() const;

private:
    void sync();

    bool m_adding;
    AccessUserPrivs m_edited = AccessUserPrivs::V();
    std::function<void(AccessUserPrivs)> m_onSave;
    QList<QPushButton *> m_chips;
    QPushButton *m_confirm;
    QPushButton *m_cancel;
};

} // namespace zel
