/*
 * Reduces the event stream to the comments of one actor's thread and turns them into transcript
 * entries, an unread count and short-lived toasts. An event goes through onEvent, which matches
 * and parses it, into add, which drops repeats and updates the state. A toast and its expiry timer
 * share the comment id, so whatever takes a toast away while the feed runs also cancels its timer.
 * After dispose the methods that change state return at once.
 */
#include "core/callkit/chat/call_chat_feed.h"

#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/text/bb_code.h"
#include "models/zel_reaction.h"
#include "utils/logger.h"

#include <QPointer>

namespace zel {

CallChatFeed::CallChatFeed(QString actorId, ActorHook ignoreActor, UserId myUserId,
                           CommentHook onComment, ActorHook unignoreActor, Clock &clock,
                           EventsController &events, QObject *parent)
    : QObject(parent)
    , m_actorId(std::move(actorId))
    , m_myUserId(std::move(myUserId))
    , m_onComment(std::move(onComment))
    , m_unignoreActor(std::move(unignoreActor))
    , m_clock(clock)
{
    m_events = events.listen([this](const EventMsg &event) { onEvent(event); });
    if (ignoreActor)
        ignoreActor(m_actorId);
}

CallChatFeed::~CallChatFeed()
{
    dispose();
}

void CallChatFeed::onEvent(const EventMsg &event)
{
    if (m_disposed || event.type != EventMsgType::createReaction || !event.payload.is_object())
        return;
    const auto model = event.payload.find("model");
    if (model == event.payload.end() || !model->is_object())
        return;
    std::optional<ZelReaction> reaction;
    // Malformed JSON may throw in either call; the reaction is then logged and dropped, so one bad
    // event does not escape into the event stream.
    try {
        if (ZelReaction::rootActorIdFromModel(*model) != m_actorId)
            return;
        reaction = ZelReaction::fromJson(*model);
    } catch (const std::exception &error) {
        slog().warning(QStringLiteral("call chat: unreadable reaction"),
                       QString::fromUtf8(error.what()));
        return;
    }
    add(*reaction);
}

void CallChatFeed::add(const ZelReaction &reaction)
{
    if (m_disposed || reaction.type != ReactionType::comment)
        return;
    if (m_seenIds.contains(reaction.id))
        return;
    // The id is kept even when the comment turns out empty below, so a second delivery is ignored
    // in either case.
    m_seenIds.insert(reaction.id);
    const QString preview = bbCodeToPreview(reaction.description);
    if (preview.isEmpty() && reaction.attachments.isEmpty())
        return;

    const qint64 me = m_myUserId ? m_myUserId() : -1;
    CallComment comment;
    comment.id = reaction.id;
    comment.userId = reaction.user.id;
    comment.saId = reaction.user.saId;
    comment.nick = reaction.user.nick;
    comment.preview = preview;
    // The closing bracket belongs to the match: for user 12 the text "[user=12]" counts and
    // "[user=123]" does not.
    comment.attachmentCount = int(reaction.attachments.size());
    comment.mentionsMe =
        me >= 1 && reaction.description.contains(QStringLiteral("[user=%1]").arg(me));
    comment.createdAt =
        reaction.createdAt < 1 ? m_clock.now() : QDateTime::fromSecsSinceEpoch(reaction.createdAt);
    if (m_onComment)
        m_onComment(comment, reaction);

    // Nobody signed in: every comment is another's.
    const bool mine = me >= 1 && comment.userId == me;
    // The user's own comments reach the transcript above but neither raise the unread count nor
    // pop up.
    if (!mine) {
        if (!m_chatOpen)
            ++m_unread;
        if (!m_muted && !m_chatOpen) {
            m_toasts.append(comment);
            // With room for two, toasts A and B plus a new C leave B and C, and A's timer goes
            // with it.
            while (m_toasts.size() > kMaxToasts)
                cancelTimer(m_toasts.takeFirst().id);
            ZelAnalytics::instance().track(ZelEvents::callCommentShown(comment.mentionsMe));
            const QPointer<CallChatFeed> self(this);
            const QString id = comment.id;
            m_timers.insert(
                id, m_clock.startTimer(comment.mentionsMe ? kMentionToastMs : kToastMs, [self, id] {
                    if (!self)
                        return;
                    // This timer has already fired, so its entry goes first and dismiss finds
                    // nothing left to cancel.
                    self->m_timers.remove(id);
                    self->dismiss(id);
                }));
        }
    }
    Q_EMIT changed();
}

void CallChatFeed::dismiss(const QString &commentId)
{
    if (m_disposed)
        return;
    // An id that is no longer shown removes nothing, and listeners are then not told.
    const qsizetype removed = m_toasts.removeIf(
        [&commentId](const CallComment &comment) { return comment.id == commentId; });
    cancelTimer(commentId);
    if (removed > 0)
        Q_EMIT changed();
}

void CallChatFeed::mute()
{
    if (m_disposed)
        return;
    m_muted = true;
    clearToasts();
    ZelAnalytics::instance().track(ZelEvents::callCommentsMuted);
    Q_EMIT changed();
}

void CallChatFeed::chatOpened()
{
    if (m_disposed)
        return;
    m_chatOpen = true;
    m_unread = 0;
    clearToasts();
    Q_EMIT changed();
}

void CallChatFeed::chatClosed()
{
    if (m_disposed)
        return;
    m_chatOpen = false;
    Q_EMIT changed();
}

void CallChatFeed::dispose()
{
    if (m_disposed)
        return;
    // Set before the hooks run, so a call back into the feed from one of them returns early.
    m_disposed = true;
    m_events.cancel();
    for (const Clock::TimerId timer : std::as_const(m_timers))
        m_clock.cancelTimer(timer);
    m_timers.clear();
    if (m_unignoreActor)
        m_unignoreActor(m_actorId);
    // Receivers of changed() are dropped here because others may hold the feed long after its
    // disposal.
    disconnect(this, &CallChatFeed::changed, nullptr, nullptr);
}

void CallChatFeed::clearToasts()
{
    for (const CallComment &comment : std::as_const(m_toasts))
        cancelTimer(comment.id);
    m_toasts.clear();
}

void CallChatFeed::cancelTimer(const QString &commentId)
{
    const auto it = m_timers.find(commentId);
    if (it == m_timers.end())
        return;
    m_clock.cancelTimer(*it);
    m_timers.erase(it);
}

} // namespace zel
