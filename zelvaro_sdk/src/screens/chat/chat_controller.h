#pragma once

#include "chat_ai_watches.h"
#include "chat_message_service.h"
#include "core/ui/file_picker_result.h"
#include "models/zel_actor.h"
#include "models/zel_reaction.h"
#include "send_field_parent_model.h"
#include "smart_list_controller.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zel {

class ChatQuoteHolder;
class Clock;

// The state of one open chat view: its paged thread (opened on the first
// unread message, with the unread pages above it), its message service, the
// composer's context and ask-AI switch, read marking as messages show, the
// jump to a quoted message, and the AI answers being written. The view draws
// from it and hands it what the user does; it talks to the server only
// through the message service and the method wrappers.
class ChatController : public QObject
{
    Q_OBJECT
public:
    using List = SmartListController<ZelReaction>;

    struct Options
    {
        qint64 myUserId = 0;
        // The workspace's AI feature flag, read at each use.
        std::function<bool()> aiAgent;
        bool aiConsole = false;
        // Owned by the host; its text becomes a quote in the composer.
        QPointer<ChatQuoteHolder> quoteHolder;
        List::ItemBuilder itemBuilder;
        Clock *clock = nullptr;
        // Runs an operation under the window's loading overlay (the global
        // loader by default).
        std::function<QCoro::Task<>(QCoro::Task<>)> underLoader;
    };

    static constexpr qint64 kQuoteDelayMs = 300;

    ChatController(std::shared_ptr<ZelActor> actor, Options options, QObject *parent = nullptr);
    ~ChatController() override;

    const std::shared_ptr<ZelActor> &actor() const { return m_actor; }
    List *list() const { return m_list; }
    ChatMessageService *service() const { return m_service; }
    ChatAiWatches *ai() const { return m_ai; }
    qint64 myUserId() const { return m_options.myUserId; }
    bool aiConsole() const { return m_options.aiConsole; }
    bool aiAgent() const { return m_options.aiAgent && m_options.aiAgent(); }
    Clock &clock() const;

    // The oldest unread message: the new-messages separator stands above it.
    const QString &firstUnreadId() const { return m_firstUnreadId; }

    // Per message: what its view shows.
    bool isMine(const ZelReaction &message) const { return message.user.id == myUserId(); }
    bool showAuthor(const ZelReaction &message) const;
    // sent or read for my delivered messages, else the record's own status.
    ReactionStatus displayStatus(const ZelReaction &message) const;

    // The composer's context.
    const std::optional<SendFieldParentModel> &composerContext() const { return m_context; }
    bool isEditing() const { return m_context && m_context->type == SendFieldParentType::edit; }
    // The text the composer starts with: the edited message's text, else "".
    QString composerPreload() const;
    void reply(const ZelReaction &message);
    void edit(const ZelReaction &message);
    void quote(std::optional<ZelReaction> message, const QString &text);
    void filesSelected(const QList<FilePickerResult> &files);
    void clearContext();

    // The ask-AI switch: absent when hidden (no AI in the workspace, or an AI
    // console chat, where every message is a prompt).
    std::optional<bool> askAiToggle() const;
    void setAskAi(bool on);

    // The composer's send, text already trimmed: routed to the message service.
    void send(const QString &text);
    // A reaction: the emoji as a reply quoting the selected text; the composer is untouched.
    void react(const ZelReaction &message, const QString &emoji, const QString &selectedText);

    // A message showed: visible part as a fraction of it, and the bottom edge
    // of the visible part in its own coordinates. Whether it was marked read.
    bool visibilityChanged(const ZelReaction &message, double visibleFraction, double visibleBottom,
                           double height);

    // Brings the message into view and flashes it, loading older pages when
    // it is not loaded yet. Whether it was found.
    QCoro::Task<bool> scrollToMsg(QString id);

    // Takes the holder's text as a quote when it holds one.
    void takeQuote();

    // The realtime socket went up or down: once up again, the newest page is
    // merged, so what others wrote meanwhile shows.
    void realtimeConnectedChanged(bool connected);

Q_SIGNALS:
    // The composer's context or its switch changed: redraw it and focus the field.
    void contextChanged();
    void askAiChanged();
    // A message of the list must be drawn again (read marks, AI state).
    void redrawNeeded();
    void deleteFailed(const QString &id);
    void stopAiFailed();

private:
    QCoro::Task<QList<ZelReaction>> loadPage(int offset, int limit, bool refresh);
    void setContext(std::optional<SendFieldParentModel> context);
    void onReadTimeChanged();
    // The context once an edit ends: the files set aside when it began.
    std::optional<SendFieldParentModel> contextAfterEdit();

    std::shared_ptr<ZelActor> m_actor;
    Options m_options;
    List *m_list;
    ChatMessageService *m_service;
    ChatAiWatches *m_ai;
    std::optional<SendFieldParentModel> m_context;
    // Files picked before an edit began, kept for the next new message.
    std::optional<QList<FilePickerResult>> m_filesAside;
    QString m_firstUnreadId;
    bool m_askAi = false;
    quint64 m_quoteTimer = 0;
    qint64 m_readTime = 0;
    ZelActor::ListenerId m_actorListener = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace zel
