#pragma once

#include "models/zel_reaction.h"

#include <QString>

#include <functional>
#include <optional>

namespace zel {

// The per-message flags and actions that the chat view hands to every message
// row. Every field is fixed once built, except the grouping flag.
struct MessageSettings
{
    using Action = std::function<void()>;
    using QuoteAction = std::function<void(const QString &selectedText)>;
    using ReactAction = std::function<void(const QString &emoji, const QString &selectedText)>;
    using ScrollAction = std::function<void(const QString &messageId)>;

    // The author's avatar and name may be shown (false in a one-to-one chat
    // for messages of its two members).
    bool showAuthor = true;
    Action onEdit; // own messages only
    Action onReply;
    QuoteAction onQuote;
    ReactAction onReact;
    Action onDelete; // own messages only
    Action onRetry;  // own failed messages only
    ScrollAction onScrollToMessage;
    bool isMine = false;
    // The message starts a group of consecutive messages of one author.
    bool firstInGroup = true;

    static MessageSettings fromMsg(bool isMine, Action onEdit, Action onReply, QuoteAction onQuote,
                                   ReactAction onReact, Action onDelete, Action onRetry,
                                   ScrollAction onScrollToMessage, bool showAuthor);

    // What grouping looks at in a message and its neighbours.
    struct Neighbour
    {
        qint64 createdAt = 0;
        ReactionType type = ReactionType::undefined;
        qint64 authorId = -1;

        static Neighbour of(const ZelReaction &reaction)
        {
            return {reaction.createdAt, reaction.type, reaction.user.id};
        }
    };
    static constexpr qint64 kGroupSeconds = 300;

    // Clears the first-in-group flag when the older neighbour is a comment of
    // the same author less than five minutes older; only the older one counts.
    static void setMessageGrouping(MessageSettings &settings, const Neighbour &message,
                                   const std::optional<Neighbour> &newer,
                                   const std::optional<Neighbour> &older);
};

} // namespace zel
