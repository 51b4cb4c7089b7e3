/*
 * Runs the new-conversation popup as a stack that swaps one step for the next. It starts on the
 * single pick, where choosing a user closes the popup and opens the chat, while the group entry
 * leads through startMulti to the multi pick and on to finishMulti. The picked list then goes to
 * the title step, whose createRequested signal closes the popup and starts the group's creation.
 */
#include "screens/chat/chat_create.h"

#include "core/actor_open/actor_commands.h"
#include "providers/zel.h"
#include "screens/chat/chat_create_group_done.h"
#include "utils/detached.h"
#include "widgets/users/users_multi_widget.h"
#include "zel_modal_sheet.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace zel {

ChatCreate::ChatCreate(QString workspaceId, UsersLoader loader, QWidget *parent)
    : ZelWidget(parent)
    , m_workspaceId(std::move(workspaceId))
    , m_loader(std::move(loader))
    , m_steps(new QStackedWidget)
{
    setObjectName(QStringLiteral("ChatCreate"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_steps);
    m_single = new UsersWidget(
        m_workspaceId, {}, {}, [this](const ZelUser &user) { pickOne(user); },
        [this] { startMulti(); }, false, m_loader);
    showStep(m_single);
}

void ChatCreate::showStep(QWidget *step)
{
    m_steps->addWidget(step);
    m_steps->setCurrentWidget(step);
    // The steps go one way: what was shown before is done with.
    for (int i = m_steps->count() - 1; i >= 0; --i) {
        // Counting down keeps the lower indexes valid while widgets are removed.
        QWidget *w = m_steps->widget(i);
        if (w != step) {
            m_steps->removeWidget(w);
            // removeWidget does not delete the widget, and the old step may still be running the
            // callback that led here, so deletion waits for the event loop.
            w->deleteLater();
        }
    }
}

void ChatCreate::closePopup()
{
    if (ZelModalSheet *sheet = ZelModalSheet::of(this))
        sheet->dismiss();
}

void ChatCreate::pickOne(const ZelUser &user)
{
    closePopup();
    detached(zelNotifier().commands().goP2P(user, QStringLiteral("/chat")),
             QStringLiteral("chat_create_p2p"));
}

void ChatCreate::startMulti()
{
    // A repeated request would otherwise replace the multi step and lose its selection.
    if (m_multi)
        return;
    m_multi = true;
    m_multiView = new UsersMultiWidget(
        m_workspaceId, {}, [this](QList<ZelUser> users) { finishMulti(std::move(users)); },
        QString(), m_loader);
    showStep(m_multiView);
}

void ChatCreate::finishMulti(QList<ZelUser> users)
{
    m_picked = std::move(users);
    m_done = true;
    m_doneView = new ChatCreateGroupDone(*m_picked);
    connect(m_doneView, &ChatCreateGroupDone::createRequested, this,
            [this](const QString &typed, const QList<ZelUser> &chosen) {
                // chosen refers to the list inside the title step, so both values are copied
                // before the popup closes.
                const QString title = typed;
                const QList<ZelUser> users = chosen;
                closePopup();
                detached(zelNotifier().commands().createGroupChat(title, users),
                         QStringLiteral("chat_create_group"));
            });
    showStep(m_doneView);
}

} // namespace zel
