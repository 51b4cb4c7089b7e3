#pragma once

#include "models/access_user.h"
#include "models/zel_actor.h"
#include "widgets/users/users_widget.h"
#include "zel_widget.h"

#include <QList>
#include <QPointer>

#include <memory>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace zel {

class ActorListener;
class ZelFloatingButton;

// Who has access to an actor, with each member's role and progress, how
// widely it is shared and the members its form grants in advance. Editors add
// people, change a member's rights or withdraw them; every change goes to the
// server and its answer replaces the live actor's access list.
class ActorUsers : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kNameLength = 100;
    static constexpr int kBottomRoom = 96;

    explicit ActorUsers(std::shared_ptr<ZelActor> actor, QWidget *parent = nullptr);
    ~ActorUsers() override;

    // The names of the access list's rows, in order.
    QStringList names() const;
    const QList<AccessUser> &presets() const { return m_presets; }
    // The add button, or none when the signed-in user may not add people.
    ZelFloatingButton *addButton() const { return m_add; }
    // The row of a member (of the access list, not a preset).
    QWidget *rowFor(qint64 userId) const;
    QLabel *summaryLabel() const;
    QWidget *presetsHeading() const;
    // Whether a tap on the member's row opens the rights dialog.
    bool canEditRow(const AccessUser &entry) const;

    // Sends one change per user ("delete" when no right is left, else
    // "create") and writes the answer back into the actor.
    void applyChanges(QList<AccessUserWithPrivs> users);

    // The picker's loader (its default reads the workspace directory).
    void setUsersLoader(UsersLoader loader) { m_loader = std::move(loader); }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *build();
    QWidget *memberRow(const AccessUser &entry, bool readOnly);
    void openAdd();
    void placeAddButton();
    void updateAddButton();
    bool canManage() const;
    void loadPresets();

    std::shared_ptr<ZelActor> m_actor;
    QList<AccessUser> m_presets;
    bool m_presetsRequested = false;
    QScrollArea *m_scroll;
    ActorListener *m_listener;
    ZelFloatingButton *m_add = nullptr;
    UsersLoader m_loader = loadUsersFromService;
};

} // namespace zel
