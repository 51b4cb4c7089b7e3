/*
 * Turns one message into the widget that stands for it in the chat's list. buildMessage() derives
 * the settings and the grouping, settles the delivery status of own messages, prepares factories
 * for a form or an AI card, and picks the row kind before it hands all of this to a MessageRow.
 * The row's constructor runs the factories, so a form panel is built or fetched from the store at
 * that moment.
 */
#include "message_builder.h"

#include "message_form_store.h"
#include "widgets/smart_form/smart_form_panel.h"

#include <QDebug>

namespace zel {

namespace {
// What a message without a view takes in the list: no room at all.
class EmptyMessageBox : public QWidget
{
public:
    QSize sizeHint() const override { return QSize(0, 0); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return 0; }
};
} // namespace

MessageSettings messageSettingsFor(const MessageChatContext &chat, const ZelReaction &message)
{
    const bool mine = message.user.id == chat.myUserId;
    // The author is left out when the chat is a P2P chat and the sender is one of its P2P users;
    // without an actor the author is shown.
    const bool showAuthor =
        !(chat.actor && chat.actor->isP2pChat() && chat.actor->isP2pChatUser(message.user.id));
    // Ties a chat action to this message. The inner lambda copies both, so it outlives the
    // caller's reference, and an unset action gives an empty function that later code can test
    // for.
    auto bind = [&message](const MessageChatContext::MessageAction &action) {
        MessageSettings::Action out;
        if (action)
            out = [action, message] { action(message); };
        return out;
    };
    MessageSettings::QuoteAction onQuote;
    if (chat.onQuote)
        onQuote = [f = chat.onQuote, message](const QString &s) { f(message, s); };
    MessageSettings::ReactAction onReact;
    if (chat.onReact)
        onReact = [f = chat.onReact, message](const QString &e, const QString &s) {
            f(message, e, s);
        };
    // Edit and delete are passed on for own messages, and retry for own messages that failed; in
    // other cases an empty action stands in their place. Reply, quote and react do not depend on
    // the author.
    return MessageSettings::fromMsg(
        mine, mine ? bind(chat.onEdit) : MessageSettings::Action(), bind(chat.onReply), onQuote,
        onReact, mine ? bind(chat.onDelete) : MessageSettings::Action(),
        mine && message.status == ReactionStatus::failed ? bind(chat.onRetry)
                                                         : MessageSettings::Action(),
        chat.onScrollToMessage, showAuthor);
}

QWidget *buildMessageSmartForm(const MessageChatContext &chat, const ZelReaction &message)
{
    if (chat.forms) {
        // A kept panel takes the message's current sharing settings: who may
        // use the form can change while the chat is open.
        if (auto *kept =
                qobject_cast<SmartFormPanel *>(chat.forms->panel(message.id, message.appId)))
            kept->setSettings(message.appSettings);
        // The copy without a store makes the nested call build a real panel; with the store still
        // set it would come back into this branch without end. Capturing by reference is enough,
        // since holderFor() calls the function before it returns or not at all.
        MessageChatContext alone = chat;
        alone.forms.reset();
        return chat.forms->holderFor(message.id, message.appId, [&alone, &message] {
            return buildMessageSmartForm(alone, message);
        });
    }
    SmartFormContext context;
    context.appId = message.appId;
    context.actorId = message.id;
    if (chat.actor)
        context.rootActorId = chat.actor->id;
    auto *panel = new SmartFormPanel(chat.actor ? chat.actor->accId : QString(), message.appId,
                                     message.appSettings, context, std::nullopt);
    panel->setObjectName(QStringLiteral("msg_form_") + message.id);
    return panel;
}

QWidget *buildMessage(const MessageChatContext &chat, const ZelReaction &message,
                      const ZelReaction *newer, const ZelReaction *older)
{
    MessageSettings settings = messageSettingsFor(chat, message);
    std::optional<MessageSettings::Neighbour> newerN, olderN;
    if (newer)
        newerN = MessageSettings::Neighbour::of(*newer);
    if (older)
        olderN = MessageSettings::Neighbour::of(*older);
    MessageSettings::setMessageGrouping(settings, MessageSettings::Neighbour::of(message), newerN,
                                        olderN);

    ZelReaction shown = message;
    if (settings.isMine && shown.status != ReactionStatus::sending &&
        shown.status != ReactionStatus::failed) {
        const qint64 readTime = chat.actor ? chat.actor->maxReadTimeOtherUsers : 0;
        // An own message counts as read once the others' read time reaches its creation time:
        // created at 100, it is sent at read time 99 and read at 100. Sending and failed are left
        // alone, as the clock and the retry chip depend on them.
        shown.status = readTime < shown.createdAt ? ReactionStatus::sent : ReactionStatus::read;
    }

    MessageRow::Options options;
    if (!shown.appId.isEmpty()) {
        const auto make = chat.smartFormPanel;
        // The context is captured by reference, so this may run only while the caller's context
        // lives. MessageRow calls it in its constructor, before buildMessage() returns.
        options.smartForm = [make, &chat, shown]() -> QWidget * {
            return make ? make(shown) : buildMessageSmartForm(chat, shown);
        };
    }
    if (shown.ai && chat.aiAnswerCard) {
        const auto make = chat.aiAnswerCard;
        options.aiAnswer = [make, shown]() -> QWidget * { return make(shown); };
    }

    std::optional<MessageRow::Kind> kind;
    // A form or an AI card decides the kind before the type does, so such a message gets a row
    // even when its type has no view of its own.
    if (options.aiAnswer || options.smartForm)
        kind = MessageRow::Kind::comment;
    else {
        switch (shown.type) {
        case ReactionType::comment:
        case ReactionType::sign:
        case ReactionType::done:
        case ReactionType::reject:
        case ReactionType::freeze:
            kind = MessageRow::Kind::comment;
            break;
        case ReactionType::view:
            kind = MessageRow::Kind::view;
            break;
        case ReactionType::rating:
            kind = MessageRow::Kind::rating;
            break;
        default:
            break;
        }
    }
    if (!kind) {
        qWarning().noquote() << QStringLiteral("undefined msg type: ") +
                                    reactionTypeName(shown.type);
        auto *empty = new EmptyMessageBox;
        empty->setObjectName(QStringLiteral("EmptyMessage-") + shown.id);
        empty->setFixedSize(0, 0);
        return empty;
    }
    options.newMessagesAbove = !chat.firstUnreadId.isEmpty() && shown.id == chat.firstUnreadId;
    // Rows without an unread mark get no handler, which also keeps them from watching their parent
    // and queuing visibility reports.
    if (shown.unreadMark)
        options.onVisibility = chat.onVisibilityChanged;
    options.onOpenLink = chat.onOpenLink;
    // Moved last: the checks above still read the message, and the factories hold copies of their
    // own.
    return new MessageRow(std::move(shown), std::move(settings), *kind, std::move(options));
}

} // namespace zel
