#pragma once

#include "message_row.h"
#include "models/zel_actor.h"

#include <functional>
#include <memory>

namespace zel {

class MessageFormStore;

// What the chat view hands the message builder: the chat, the signed-in user
// and the chat's actions, each taking the message it is for.
struct MessageChatContext
{
    using MessageAction = std::function<void(const ZelReaction &)>;

    std::shared_ptr<ZelActor> actor;
    qint64 myUserId = -1;
    // The oldest unread message of the first unread page: the separator stands above it.
    QString firstUnreadId;

    MessageAction onEdit;
    MessageAction onReply;
    MessageAction onDelete;
    MessageAction onRetry;
    std::function<void(const ZelReaction &, const QString &selected)> onQuote;
    std::function<void(const ZelReaction &, const QString &emoji, const QString &selected)> onReact;
    std::function<void(const QString &messageId)> onScrollToMessage;
    // The unread detector's handler: rows with an unread mark report to it.
    std::function<void(const ZelReaction &, const MessageVisibility &)> onVisibilityChanged;
    // A tapped link or mention; empty opens it like linked text anywhere.
    std::function<void(const LinkElement &)> onOpenLink;
    // The AI answer card of a message with AI state; without one such a
    // message is a plain bubble of its description.
    std::function<QWidget *(const ZelReaction &)> aiAnswerCard;
    // The smart-form panel of a message with an app id; empty builds the
    // standard panel keyed "msg_form_" + the message id.
    std::function<QWidget *(const ZelReaction &)> smartFormPanel;
    // Keeps the standard panels for the life of the chat view, so that a
    // rebuilt row shows its message's form as it was left; none builds a new
    // panel with every row.
    std::shared_ptr<MessageFormStore> forms;
};

// The settings of one message in a chat (mine, show author, the actions).
MessageSettings messageSettingsFor(const MessageChatContext &chat, const ZelReaction &message);

// The view of one message for the chat's list: a MessageRow of the right kind,
// or an empty box of no size (after the warning "undefined msg type: ") for
// a type that has no view. `newer` and `older` are its neighbours in the
// same day group.
QWidget *buildMessage(const MessageChatContext &chat, const ZelReaction &message,
                      const ZelReaction *newer, const ZelReaction *older);

// The standard smart-form panel of a message with an app id.
QWidget *buildMessageSmartForm(const MessageChatContext &chat, const ZelReaction &message);

} // namespace zel
