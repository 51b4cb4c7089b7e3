/*
 * Gathers a message's flags and actions into one value and then settles its place in a group.
 * fromMsg starts every message as first in its group and setMessageGrouping can only clear that
 * flag, so grouping has to run afterwards.
 */
#include "message_settings.h"

namespace zel {

MessageSettings MessageSettings::fromMsg(bool isMine, Action onEdit, Action onReply,
                                         QuoteAction onQuote, ReactAction onReact, Action onDelete,
                                         Action onRetry, ScrollAction onScrollToMessage,
                                         bool showAuthor)
{
    MessageSettings s;
    s.isMine = isMine;
    s.onEdit = std::move(onEdit);
    s.onReply = std::move(onReply);
    s.onQuote = std::move(onQuote);
    s.onReact = std::move(onReact);
    s.onDelete = std::move(onDelete);
    s.onRetry = std::move(onRetry);
    s.onScrollToMessage = std::move(onScrollToMessage);
    s.showAuthor = showAuthor;
    s.firstInGroup = true;
    return s;
}

void MessageSettings::setMessageGrouping(MessageSettings &settings, const Neighbour &message,
                                         const std::optional<Neighbour> &,
                                         const std::optional<Neighbour> &older)
{
    if (!older)
        return;
    // For two comments of one author, 1000 and 1299 share a group; at 1300 the difference is 300
    // and a new group starts.
    if (message.type == ReactionType::comment && older->type == ReactionType::comment &&
        message.authorId == older->authorId && message.createdAt - older->createdAt < kGroupSeconds)
        settings.firstInGroup = false;
}

} // namespace zel
