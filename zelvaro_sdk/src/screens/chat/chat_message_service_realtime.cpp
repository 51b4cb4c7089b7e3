// The chat's message service on the realtime socket: the events it follows
// while its chat is open, and the catch-up after the socket comes back.
#include "chat_message_records.h"
#include "chat_message_service.h"

#include "api/rpc/rpc_reaction.h"
#include "core/guard/guarded.h"
#include "core/push/push.h"

#include <algorithm>
#include <utility>

namespace zel {

using chat_records::kResyncLimit;
using chat_records::modelOf;
using chat_records::ridOf;

void ChatMessageService::wsSubscribe()
{
    if (m_everSubscribed)
        return;
    m_everSubscribed = true;
    m_subscribed = true;
    m_wsSubscription = eventsController().listen([this](const EventMsg &event) { onEvent(event); });
    Push::instance().addActorToIgnore(m_actor->id);
}

void ChatMessageService::wsUnsubscribe()
{
    if (!m_subscribed)
        return;
    m_subscribed = false;
    m_wsSubscription.cancel();
    Push::instance().removeActorFromIgnore(m_actor->id);
}

void ChatMessageService::onEvent(const EventMsg &event)
{
    if (!m_list)
        return;
    switch (event.type) {
    case EventMsgType::createReaction: {
        const Json &model = modelOf(event);
        ZelReaction reaction = ZelReaction::fromJson(model);
        if (ZelReaction::rootActorIdFromModel(model) == m_actor->id)
            addOrUpdateNewMsg(std::move(reaction));
        break;
    }
    case EventMsgType::updateReaction: {
        const Json &model = modelOf(event);
        ZelReaction reaction = ZelReaction::fromJson(model);
        if (ZelReaction::rootActorIdFromModel(model) == m_actor->id)
            replaceById(reaction, true);
        break;
    }
    case EventMsgType::deleteReaction: {
        const Json &model = modelOf(event);
        const QString id = jr::textForm(model, "id");
        bool present = false;
        for (int i = 0, n = m_list->count(); i < n && !present && !id.isEmpty(); ++i)
            present = m_list->at(i).id == id;
        if (present)
            m_list->removeWhere([&id](const ZelReaction &r) { return r.id == id; });
        break;
    }
    case EventMsgType::createAttachments: {
        const QString id = jr::textForm(event.payload, "actorId");
        QList<Attachment> attachments;
        if (const Json *list = jr::find(event.payload, "attachments");
            list != nullptr && list->is_array()) {
            for (const Json &item : *list)
                attachments.append(Attachment::fromJson(item));
        }
        bool done = false;
        m_list->changeWhere(
            [&](const ZelReaction &r) {
                if (done || r.id != id)
                    return false;
                done = true;
                return true;
            },
            [&attachments](ZelReaction &r) { r.attachments = attachments; });
        if (done)
            m_list->addItems({});
        break;
    }
    default:
        break;
    }
}

QCoro::Task<> ChatMessageService::resyncRecent()
{
    QPointer<ChatMessageService> self(this);
    auto page = m_reactionApi.list(m_accId, m_actor->id, kResyncLimit, 0);
    const RpcReactionList list = co_await std::move(page);
    if (!self || !m_list)
        co_return;
    if (list.readTime > m_actor->maxReadTimeOtherUsers) {
        ZelActor::Changes changes;
        changes.maxReadTimeOtherUsers = list.readTime;
        m_actor->update(changes);
    }
    // As if each record had just arrived: my own replace their local copies
    // (by request id), others' keep their unread marks, new ones get theirs.
    for (const ZelReaction &reaction : list.reactions) {
        if (m_deletedIds.contains(reaction.id))
            continue;
        addOrUpdateNewMsg(reaction);
    }
}

QCoro::Task<> ChatMessageService::catchUp()
{
    QPointer<ChatMessageService> self(this);
    if (!m_list)
        co_return;
    // The server's records held now (not my copies still on their way): the
    // pages stop at the first of them. Those that arrive meanwhile are newer.
    QSet<QString> held;
    for (int i = 0, n = m_list->count(); i < n; ++i) {
        const ZelReaction &item = m_list->at(i);
        if (ridOf(item) != item.id)
            held.insert(item.id);
    }
    // Nothing held yet: the first page still on its way brings the newest.
    if (held.isEmpty() && m_list->state() != SmartListState::finish)
        co_return;
    QList<ZelReaction> missed; // newest first
    qint64 readTime = 0;
    bool met = false;
    for (int page = 0; page < kCatchUpPages && !met; ++page) {
        auto task = m_reactionApi.list(m_accId, m_actor->id, kResyncLimit, page * kResyncLimit);
        const RpcReactionList list = co_await std::move(task);
        if (!self || !m_list)
            co_return;
        readTime = std::max(readTime, list.readTime);
        for (const ZelReaction &reaction : list.reactions) {
            met = met || held.contains(reaction.id);
            missed.append(reaction);
        }
        met = met || list.reactions.size() < kResyncLimit; // the thread's start
    }
    if (readTime > m_actor->maxReadTimeOtherUsers) {
        ZelActor::Changes changes;
        changes.maxReadTimeOtherUsers = readTime;
        m_actor->update(changes);
    }
    if (!met) {
        // Too much was missed to page through: the chat starts again at its
        // newest page, as on opening at the newest end; what others wrote
        // there since is unread, and my messages still on their way stay.
        QList<ZelReaction> newest = missed.mid(0, kResyncLimit);
        for (ZelReaction &reaction : newest) {
            if (!held.contains(reaction.id))
                reaction.tryMarkAsUnread();
        }
        m_list->restartWith(newest);
        if (!m_unsent.isEmpty())
            m_list->addItems(m_unsent.values());
        co_return;
    }
    // Oldest first, as if each had just arrived: a new message stands above
    // those of the same second before it; my own replace their local copies,
    // others' keep their unread marks, new ones get theirs.
    for (auto it = missed.crbegin(); it != missed.crend(); ++it) {
        if (m_deletedIds.contains(it->id))
            continue;
        addOrUpdateNewMsg(*it);
    }
    // A list opened in the middle of the thread now holds everything from its
    // newest end.
    if (m_list->refreshOffset() > 0)
        m_list->markHeldFromNewest();
}

void ChatMessageService::onRealtimeConnected()
{
    if (!m_subscribed || !m_list)
        return;
    if (m_catchingUp) {
        m_catchUpAgain = true;
        return;
    }
    m_catchingUp = true;
    QPointer<ChatMessageService> self(this);
    guardedUnawaited(
        [self]() -> QCoro::Task<> {
            while (self) {
                self->m_catchUpAgain = false;
                std::exception_ptr failed;
                try {
                    auto task = self->catchUp();
                    co_await std::move(task);
                } catch (...) {
                    failed = std::current_exception();
                }
                if (!self)
                    co_return;
                if (failed || !self->m_catchUpAgain) {
                    self->m_catchingUp = false;
                    if (failed)
                        std::rethrow_exception(failed);
                    co_return;
                }
            }
        },
        QStringLiteral("chat_catch_up"));
}

} // namespace zel
