#pragma once

#include "utils/clock.h"
#include "widgets/zel_widget.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace zel {

class CallChatFeed;
class ChatQuoteHolder;
class ChatWidget;
class ZelActor;

// The chat of the call's actor as a panel: in the meeting screen's side panel
// or inside the call chat sheet. While it exists the call's chat feed counts
// the chat as open (no toasts, no unread count). It loads the actor, shows a
// spinner meanwhile and a retry after a failure, then the actor's chat view.
class CallChatPanel : public ZelWidget
{
    Q_OBJECT
public:
    using ActorLoader =
        std::function<QCoro::Task<std::shared_ptr<ZelActor>>(QString workspaceId, QString actorId)>;
    // How the panel reads the call actor; the shared actors service by default.
    static ActorLoader loadActor;

    CallChatPanel(QString workspaceId, QString actorId, std::shared_ptr<CallChatFeed> feed,
                  QWidget *parent = nullptr);
    ~CallChatPanel() override;

    bool loading() const;
    bool failed() const { return m_failed; }
    const std::shared_ptr<ZelActor> &actor() const { return m_actor; }
    // None until the actor is loaded.
    ChatWidget *chat() const { return m_chat; }
    QLabel *failureText() const { return m_failureText; }
    QPushButton *retryButton() const { return m_retry; }
    ChatQuoteHolder *quoteHolder() const { return m_quote; }

    // Loads the actor again (the retry button).
    void reload();

protected:
    void applyTheme() override;
    void retranslate() override;

private:
    QCoro::Task<> load();
    void showState();

    QString m_workspaceId;
    QString m_actorId;
    std::shared_ptr<CallChatFeed> m_feed;
    ChatQuoteHolder *m_quote;
    std::shared_ptr<ZelActor> m_actor;
    bool m_failed = false;
    bool m_loading = false;
    QStackedLayout *m_stack;
    QWidget *m_spinner;
    QWidget *m_failure;
    QLabel *m_failureText;
    QPushButton *m_retry;
    ChatWidget *m_chat = nullptr;
};

// The call chat as a resizable sheet over `context` under the dark theme,
// with a dimmed barrier that closes it; reports the opening with the caller's
// surface word and completes when the sheet closes.
QCoro::Task<> showCallChatSheet(QWidget *context, QString workspaceId, QString actorId,
                                std::shared_ptr<CallChatFeed> feed, QString surface,
                                Clock &clock = Clock::system());

} // namespace zel
