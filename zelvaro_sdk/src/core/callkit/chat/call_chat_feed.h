#pragma once

#include "api/ws/event_stream.h"
#include "core/callkit/chat/call_comment.h"
#include "utils/clock.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <functional>

namespace zel {

class ZelReaction;

// The chat of one call: follows the comments written to the call actor while
// the call runs, hands each to the transcript, counts those of others that
// arrive while the chat is not on screen and keeps the few that pop up over
// the call as toasts. Keeps the actor's local notifications quiet until it is
// disposed. An observable state holder: changed() after every change.
class CallChatFeed : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxToasts = 2;
    static constexpr qint64 kToastMs = 6000;
    static constexpr qint64 kMentionToastMs = 10000;

    using ActorHook = std::function<void(const QString &actorId)>;
    using UserId = std::function<qint64()>;
    using CommentHook =
        std::function<void(const CallComment &comment, const ZelReaction &reaction)>;

    // Subscribes to the event stream and calls ignoreActor with the actor id.
    // myUserId gives the signed-in user's id, -1 when nobody is signed in.
    // The clock must outlive the feed's disposal.
    CallChatFeed(QString actorId, ActorHook ignoreActor, UserId myUserId, CommentHook onComment,
                 ActorHook unignoreActor, Clock &clock = Clock::system(),
                 EventsController &events = eventsController(), QObject *parent = nullptr);
    // Disposes the feed when that has not happened yet.
    ~CallChatFeed() override;

    const QString &actorId() const { return m_actorId; }
    // The comments shown as toasts, oldest first.
    QList<CallComment> toasts() const { return m_toasts; }
    int unread() const { return m_unread; }
    bool muted() const { return m_muted; }
    bool chatOpen() const { return m_chatOpen; }
    bool disposed() const { return m_disposed; }

    // Takes one reaction of the call actor's thread.
    void add(const ZelReaction &reaction);
    void dismiss(const QString &commentId);
    // No more toasts until the feed is disposed; the unread count goes on.
    void mute();
    // The chat is on screen: no toasts and no unread count until it closes.
    void chatOpened();
    void chatClosed();
    // Stops listening, lifts the notification suppression and drops the
    // listeners; runs once.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    void onEvent(const EventMsg &event);
    void clearToasts();
    void cancelTimer(const QString &commentId);

    QString m_actorId;
    UserId m_myUserId;
    CommentHook m_onComment;
    ActorHook m_unignoreActor;
    Clock &m_clock;
    EventSubscription m_events;
    QList<CallComment> m_toasts;
    QSet<QString> m_seenIds;
    // The pending expiry of each toast, by comment id.
    QHash<QString, Clock::TimerId> m_timers;
    int m_unread = 0;
    bool m_muted = false;
    bool m_chatOpen = false;
    bool m_disposed = false;
};

} // namespace zel
