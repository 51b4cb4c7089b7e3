#pragma once

#include "api/ws/event_stream.h"
#include "core/analytics/zel_event.h"
#include "models/zel_actor.h"
#include "models/zel_reaction.h"
#include "send_field_parent_model.h"
#include "smart_list_controller.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace zel {

class Clock;
class RestUpload;
class RpcReaction;

// The model under one open chat: keeps the chat's message list in step with
// what the user sends and with what the server pushes. A new message shows at
// once as a local copy keyed by its request id ("rid") and is replaced by the
// server's record, from the create answer or from the realtime echo, whichever
// comes first. A failed send stays in the list, marked failed, until it is
// retried or deleted. All on the UI thread.
//
// The service belongs to the chat, not to the view that shows it: when the
// view closes (`close`) the deliveries under way go on, and the service stays
// until they have ended and no failed message is left. A view that opens the
// chat again takes it over (`open`) and shows the messages still on their way
// or failed, with their retry.
class ChatMessageService : public QObject
{
    Q_OBJECT
public:
    using ListController = SmartListController<ZelReaction>;

    ChatMessageService(std::shared_ptr<ZelActor> actor, ListController *listController,
                       qint64 currentUserId, QString accId, QObject *parent = nullptr);
    ~ChatMessageService() override;

    // The service of the chat for a view that opens it on that list: the one
    // an earlier view of the chat left finishing its deliveries, else a new
    // one. Owned by parent.
    static ChatMessageService *open(std::shared_ptr<ZelActor> actor, ListController *listController,
                                    qint64 currentUserId, QString accId, QObject *parent);
    // The view closes and its list goes: the realtime events stop, the
    // deliveries under way go on. The service ends with its parent when none
    // is under way and no failed message is left; otherwise it stays for the
    // next view of the chat and ends once nothing is left.
    void close();
    // Whether a delivery is under way or a message waits unsent (failed).
    bool hasWork() const { return !m_stopwatches.isEmpty() || !m_unsent.isEmpty(); }

    // Where delivery durations are measured (the system clock by default).
    void setClock(Clock *clock) { m_clock = clock; }

    // Shows the message at once and delivers it (or the edit the context
    // names); completes when this first delivery has ended. A server failure
    // never fails it: the message is marked failed instead.
    QCoro::Task<> sendMsg(QString text, std::optional<SendFieldParentModel> context = std::nullopt,
                          bool ai = false);
    // Delivers a failed message or edit again; nothing when none is pending.
    QCoro::Task<> retry(ZelReaction reaction);
    // Removes the message from the list at once and deletes it on the server
    // without waiting. When the server refuses, the message comes back and
    // deleteFailed is emitted.
    void deleteMsg(const QString &id);
    // Starts merging the chat's realtime events and keeps the actor quiet in
    // the desktop notifications; once.
    void wsSubscribe();
    void wsUnsubscribe();
    // Merges the newest page of the thread; fails with the server's failure.
    QCoro::Task<> resyncRecent();
    // Merges what was written while the realtime socket was down: pages from
    // the newest end until one reaches a message held before (or the thread's
    // start). Past kCatchUpPages pages the list starts again at the newest
    // page, as a chat does on opening. Fails with the server's failure.
    QCoro::Task<> catchUp();
    static constexpr int kCatchUpPages = 10;
    // The realtime socket came (back) up: what was written while it was down
    // is merged (catchUp); one catch-up at a time.
    void onRealtimeConnected();

    // The `extra` that marks a message as a prompt for the AI.
    static Json aiPromptExtra(const QString &actorId, const QString &route);
    static ZelEvent chatSentEvent(const QString &text,
                                  const std::optional<SendFieldParentModel> &context,
                                  std::optional<qint64> durationMs, qint64 files);

    bool isPending(const QString &key) const { return m_pending.contains(key); }
    std::optional<QString> stageOf(const QString &key) const;
    bool isSubscribed() const { return m_subscribed; }
    bool isDelivering(const QString &key) const { return m_stopwatches.contains(key); }

Q_SIGNALS:
    // The server did not delete the message; it is shown again.
    void deleteFailed(const QString &id);

private:
    using Operation = std::function<QCoro::Task<>()>;
    struct Removed
    {
        QList<ZelReaction> items;
        Operation pending;
        std::optional<QString> stage;
    };

    QCoro::Task<> deliver(QString key, bool edit, bool retry);
    // Delivers a new message; its create leaves once the create of the message
    // sent before it has its answer (the server orders the messages of one
    // second by their arrival, and two requests sent at once can arrive the
    // other way round). Uploads do not wait: only the create keeps the turn.
    QCoro::Task<> deliverInTurn(QString rid, bool retry);
    // Completes when the message is first of those waiting to be created (or
    // has left the line).
    QCoro::Task<> createTurn(QString rid);
    // The message's create has ended (or it will not be created): the next
    // one goes.
    void passCreateTurn(const QString &rid);
    // Shows the list the messages not yet on the server.
    void attach(ListController *listController);
    // A view closed with work left: the service waits for the next view.
    void becomeOrphan();
    // Nothing is left to do without a view: the service goes.
    void endIfIdle();
    // The services that views closed with work left, for the next view.
    static QList<QPointer<ChatMessageService>> &orphans();
    QCoro::Task<> sendNew(QString rid, QString text, Json data,
                          std::optional<SendFieldParentModel> context, bool ai);
    QCoro::Task<> sendEdit(QString id, QString text);
    QCoro::Task<std::optional<Json>> metaInfo();
    QCoro::Task<> deleteOnServer(QString id, Removed removed);

    // What an edit of the message with that id reaches: a message on the
    // server, a local copy not yet created, the server's record of a local
    // copy created since the edit began, or nothing.
    enum class Target { sent, unsent, created, gone };
    Target editTarget(const QString &id) const;
    // The server id of my message with that request id; "" while it has none.
    QString createdIdOf(const QString &rid) const;
    QCoro::Task<> editUnsent(QString rid, QString text);
    void editSent(const QString &id, const QString &text);

    void setStatus(const QString &key, ReactionStatus status);
    void addOrUpdateNewMsg(ZelReaction reaction);
    // Replaces the items with the record's id; whether one was there.
    bool replaceById(const ZelReaction &reaction, bool keepUnreadMark);
    // A record of a message deleted here while it was being created.
    bool dropDeletedArrival(const ZelReaction &reaction);
    void onEvent(const EventMsg &event);
    qint64 elapsedOf(const QString &key) const;
    Clock &clock() const;

    std::shared_ptr<ZelActor> m_actor;
    QPointer<ListController> m_list;
    qint64 m_currentUserId;
    QString m_accId;
    RpcReaction &m_reactionApi;
    RestUpload &m_uploadApi;
    Clock *m_clock = nullptr;

    EventSubscription m_wsSubscription;
    bool m_subscribed = false;
    bool m_everSubscribed = false;
    QHash<QString, Operation> m_pending;
    QHash<QString, QString> m_stages;
    QHash<QString, qint64> m_stopwatches; // start, monotonic ms
    // Request ids of messages deleted here, and server ids already deleted:
    // a create that completes later must not bring such a message back.
    QSet<QString> m_deletedRids;
    QSet<QString> m_deletedIds;
    // The text each pending create sends, and edits made while a create ran.
    QHash<QString, QString> m_createTexts;
    QHash<QString, QString> m_editsAfterCreate;
    // The new messages not yet created, in the order they were sent (and
    // retried); the first one's create goes next. Those waiting for their
    // turn are woken through their promise.
    QStringList m_createOrder;
    QHash<QString, std::shared_ptr<QPromise<void>>> m_turns;
    // My new messages not yet on the server, as shown (sending or failed):
    // kept for a view that opens the chat again.
    QHash<QString, ZelReaction> m_unsent;
    // The server id of each created message, until its delivery has ended.
    QHash<QString, QString> m_createdIds;
    bool m_catchingUp = false;
    bool m_catchUpAgain = false;
};

} // namespace zel
