#pragma once

#include "models/zel_user.h"
#include "screens/chat/chat_create_group_done.h"
#include "widgets/users/users_multi_widget.h"
#include "widgets/users/users_widget.h"
#include "zel_widget.h"

#include <QList>
#include <QPointer>

#include <optional>

class QStackedWidget;

namespace zel {

// Starts a new conversation, inside a modal popup: one person picked opens
// the one-to-one chat with them; the group entry switches to picking several
// people and then to the group's title. It closes its popup before it opens a
// chat. The steps go one way: single pick, multi pick, title.
class ChatCreate : public ZelWidget
{
    Q_OBJECT
public:
    explicit ChatCreate(QString workspaceId, UsersLoader loader = loadUsersFromService,
                        QWidget *parent = nullptr);

    bool isMulti() const { return m_multi; }
    bool isDone() const { return m_done; }
    const std::optional<QList<ZelUser>> &picked() const { return m_picked; }
    // The step shown now.
    UsersWidget *single() const { return m_single; }
    UsersMultiWidget *multi() const { return m_multiView; }
    ChatCreateGroupDone *groupDone() const { return m_doneView; }

private:
    void showStep(QWidget *step);
    void pickOne(const ZelUser &user);
    void startMulti();
    void finishMulti(QList<ZelUser> users);
    // Closes the popup this view is in (when it is in one).
    void closePopup();

    QString m_workspaceId;
    UsersLoader m_loader;
    bool m_multi = false;
    bool m_done = false;
    std::optional<QList<ZelUser>> m_picked;
    QStackedWidget *m_steps;
    QPointer<UsersWidget> m_single;
    QPointer<UsersMultiWidget> m_multiView;
    QPointer<ChatCreateGroupDone> m_doneView;
};

} // namespace zel
