#pragma once

#include "core/analytics/zel_event.h"
#include "core/events/event_stream.h"
#include "models/zel_actor.h"
#include "models/zel_reaction.h"
#include "send_field_parent_model.h"
#include "smart_list_controller.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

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
// retried or deleted. All on the UI thread; the view that owns the list owns
// this service too.
class ChatMessageService : public QObject
{
    Q_OBJECT
public:
    using ListController = SmartListController<ZelReaction>;

    ChatMessageService(std::shared_ptr<ZelActor> actor, ListController *listController,
                       qint64 currentUserId, QString accId, QObject *parent = nullptr);
    ~ChatMessageService() override;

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
    // The realtime socket came (back) up: what was written while it was down
    // is merged from the newest page; one reload at a time.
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
    // A create leaves once the one before it has its answer: the server orders
    // the messages of one second by their arrival, and two requests sent at
    // once can arrive the other way round.
    QCoro::Task<> deliverInTurn(QString rid, bool retry);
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
    // The create under way, and those waiting for it (with whether each is a retry).
    QString m_creating;
    QList<std::pair<QString, bool>> m_createQueue;
    bool m_catchingUp = false;
    bool m_catchUpAgain = false;
};

} // namespace zel
