/*
 * Carries the user's own messages, edits and deletions from the screen to the server, and merges
 * the records that come back into the list. A send stores an operation under a key in m_pending;
 * deliver runs it, marks the outcome and cleans up by that same key, which is the request id for a
 * new message and the server id for an edit. Creates pass through the line in m_createOrder one at
 * a time, while uploads and edits do not. Since the service can be destroyed during a wait,
 * coroutines that touch it after one hold a QPointer to it and check that first. The failed
 * entries left in m_pending and m_unsent are what a retry, or the next view of the chat, works
 * from.
 */
#include "chat_message_service.h"
#include "chat_message_records.h"

#include "api/api_failure.h"
#include "api/config.h"
#include "api/rpc/zel_api.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/guard/guarded.h"
#include "core/push/push.h"
#include "core/storage/storage.h"
#include "utils/clock.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "utils/platform.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace zel {

using chat_records::ridBytes;
using chat_records::ridOf;

namespace {

// These words are both reported with a failure and compared in editUnsent, where the create stage
// decides how an edit travels.
const QString kStageUpload = QStringLiteral("upload");
const QString kStageCreate = QStringLiteral("create");
const QString kStageUpdate = QStringLiteral("update");
constexpr int kRouteLimit = 200;

// The reason a failure is reported with: the server's word, or "client".
QString reasonOf(const std::exception_ptr &error)
{
    // An exception_ptr can be examined only by throwing it again, so error must not be null here.
    try {
        std::rethrow_exception(error);
    } catch (const ApiFailure &failure) {
        return failure.reason();
    } catch (...) {
    }
    return QStringLiteral("client");
}

} // namespace

// The list is not owned and may go first, hence its QPointer. The two api members are references
// into what zelApi() gives, which has to outlive the service.
ChatMessageService::ChatMessageService(std::shared_ptr<ZelActor> actor,
                                       ListController *listController, qint64 currentUserId,
                                       QString accId, QObject *parent)
    : QObject(parent)
    , m_actor(std::move(actor))
    , m_list(listController)
    , m_currentUserId(currentUserId)
    , m_accId(std::move(accId))
    , m_reactionApi(zelApi().reaction)
    , m_uploadApi(zelApi().upload)
{}

ChatMessageService::~ChatMessageService()
{
    wsUnsubscribe();
    // Those waiting for their turn resume and find the service gone.
    for (const auto &turn : std::as_const(m_turns))
        turn->finish();
    orphans().removeAll(this);
}

// Holds QPointers, so a service destroyed with the application leaves a null entry rather than a
// dangling one; open sweeps those out before it searches.
QList<QPointer<ChatMessageService>> &ChatMessageService::orphans()
{
    static QList<QPointer<ChatMessageService>> left;
    return left;
}

// A waiting service matches when actor id, account id and user id all agree. A different user on
// the same chat therefore gets a new service and never sees the other's unsent messages.
ChatMessageService *ChatMessageService::open(std::shared_ptr<ZelActor> actor,
                                             ListController *listController, qint64 currentUserId,
                                             QString accId, QObject *parent)
{
    QList<QPointer<ChatMessageService>> &left = orphans();
    left.removeAll(nullptr);
    for (const QPointer<ChatMessageService> &service : std::as_const(left)) {
        if (service->m_actor->id != actor->id || service->m_accId != accId ||
            service->m_currentUserId != currentUserId)
            continue;
        // The loop variable refers into the list being changed, so the pointer is copied out
        // before the removal, and the loop is left right after it.
        ChatMessageService *taken = service;
        left.removeAll(service);
        taken->setParent(parent);
        taken->attach(listController);
        return taken;
    }
    return new ChatMessageService(std::move(actor), listController, currentUserId, std::move(accId),
                                  parent);
}

// Adds the unsent copies with the status they have now, since setStatus keeps m_unsent current
// even while no list is attached.
void ChatMessageService::attach(ListController *listController)
{
    m_list = listController;
    if (!m_list || m_unsent.isEmpty())
        return;
    m_list->addItems(m_unsent.values());
}

// The list is dropped before the work is counted, so a delivery that ends from now on updates
// m_unsent and the other tables but no rows. The caller's parent still owns the service unless
// becomeOrphan takes it over.
void ChatMessageService::close()
{
    wsUnsubscribe();
    m_everSubscribed = false; // the next view of the chat subscribes again
    m_list = nullptr;
    // An edit that failed is offered again only by its view: it goes with it.
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        // A failed edit of record "57" has no entry in m_unsent and no running stopwatch, so it is
        // erased. A failed new message stays through m_unsent, and an edit under way through its
        // stopwatch.
        if (!m_unsent.contains(it.key()) && !isDelivering(it.key()))
            it = m_pending.erase(it);
        else
            ++it;
    }
    if (hasWork())
        becomeOrphan();
}

void ChatMessageService::becomeOrphan()
{
    // Kept by the application, so it ends with it at the latest.
    setParent(QCoreApplication::instance());
    orphans().append(this);
}

void ChatMessageService::endIfIdle()
{
    // A service that is not an orphan belongs to its parent and must not delete itself, even when
    // it has neither list nor work.
    if (m_list || hasWork() || !orphans().contains(this))
        return;
    orphans().removeAll(this);
    // Deferred because deliver calls this as its last step, while its coroutine is still running
    // on this object.
    deleteLater();
}

Clock &ChatMessageService::clock() const
{
    return m_clock ? *m_clock : Clock::system();
}

// Empty when the delivery failed before its first stage was set; deliver then logs the word "send"
// instead.
std::optional<QString> ChatMessageService::stageOf(const QString &key) const
{
    const auto it = m_stages.constFind(key);
    return it == m_stages.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

// Valid while the delivery runs: deliver removes the stopwatch at its end, and from then on this
// gives 0.
qint64 ChatMessageService::elapsedOf(const QString &key) const
{
    const auto it = m_stopwatches.constFind(key);
    return it == m_stopwatches.constEnd() ? 0 : clock().monotonicMs() - *it;
}

Json ChatMessageService::aiPromptExtra(const QString &actorId, const QString &route)
{
    Json context = Json::object();
    context["route"] = route.left(kRouteLimit).toStdString();
    if (!actorId.isEmpty())
        context["actorId"] = actorId.toStdString();
    Json extra = Json::object();
    extra["mcp"] = true;
    extra["context"] = std::move(context);
    return extra;
}

// A reply context counts as a reply when it carries a record or a non-empty quote. The length
// reported is in UTF-16 units, so one emoji outside the basic plane counts as 2.
ZelEvent ChatMessageService::chatSentEvent(const QString &text,
                                           const std::optional<SendFieldParentModel> &context,
                                           std::optional<qint64> durationMs, qint64 files)
{
    const bool reply = context && context->type == SendFieldParentType::reply &&
                       (context->reaction || !context->text.value_or(QString()).isEmpty());
    return ZelEvents::chatMessageSent(durationMs, reply, files, text.size());
}

// An edit is first sorted by what its id reaches now, because the message may have been created or
// removed since the edit began. A new message is put into m_unsent, the list and m_pending before
// the first wait, so closing the view at any later moment finds it complete.
QCoro::Task<> ChatMessageService::sendMsg(QString text, std::optional<SendFieldParentModel> context,
                                          bool ai)
{
    if (!m_list)
        co_return;
    if (context && context->type == SendFieldParentType::edit && context->reaction) {
        QString id = context->reaction->id;
        const Target target = editTarget(id);
        if (target == Target::gone)
            co_return;
        if (target == Target::created) {
            // Created meanwhile: the edit goes to the server's record.
            id = createdIdOf(id);
        } else if (target == Target::unsent) {
            auto unsent = editUnsent(id, text);
            co_await std::move(unsent);
            co_return;
        }
        // Reached for a record on the server, with id being the server's id by now, also when the
        // edit began on a local copy.
        m_list->changeWhere([&id](const ZelReaction &r) { return r.id == id; },
                            [](ZelReaction &r) { r.status = ReactionStatus::sending; });
        m_pending.insert(id, [this, id, text]() { return sendEdit(id, text); });
        auto delivery = deliver(id, true, false);
        co_await std::move(delivery);
        co_return;
    }
    QList<Attachment> placeholders;
    if (context && context->files) {
        for (const FilePickerResult &file : *context->files)
            placeholders.append(Attachment::sending(file.file.value_or(QString())));
    }
    std::shared_ptr<const ZelReaction> parent;
    if (context && context->type == SendFieldParentType::reply)
        parent = context->reaction;
    const QString quote = context ? context->text.value_or(QString()) : QString();
    ZelReaction local = ZelReaction::sending(placeholders, text, parent, quote);
    const QString rid = local.rid();
    // The create sends the same data as the local copy, request id included. That id is how the
    // returning record finds its copy in addOrUpdateNewMsg.
    const Json data = local.data;
    m_unsent.insert(rid, local);
    m_list->addNewItem(local, true);
    m_createTexts.insert(rid, text);
    // The text is read when the create runs: an edit before it is sent changes it.
    m_pending.insert(rid, [this, rid, data, context, ai]() {
        return sendNew(rid, m_createTexts.value(rid), data, context, ai);
    });
    auto delivery = deliverInTurn(rid, false);
    co_await std::move(delivery);
}

// The operation stored by the first attempt is run again, so a retry of a new message repeats its
// uploads too.
QCoro::Task<> ChatMessageService::retry(ZelReaction reaction)
{
    const QString id = reaction.id;
    if (!m_pending.contains(id))
        co_return;
    setStatus(id, ReactionStatus::sending);
    // A local copy has its request id as its id, so id "r1" with rid "r1" is a new message. A
    // record with id "57" and rid "r1" is on the server, and what failed was an edit of it.
    const bool edit = id != ridOf(reaction);
    auto delivery = edit ? deliver(id, true, true) : deliverInTurn(id, true);
    co_await std::move(delivery);
}

// The message joins at the end of the line, so a retried one goes after those already waiting.
// deliver takes it out again through passCreateTurn, whether the create succeeded or failed.
QCoro::Task<> ChatMessageService::deliverInTurn(QString rid, bool retry)
{
    if (m_createOrder.contains(rid))
        co_return; // already on its way; it sends the text current when it leaves
    m_createOrder.append(rid);
    auto delivery = deliver(rid, false, retry);
    co_await std::move(delivery);
}

// With the line [a, b, c], b waits until a has ended and then finds itself first. A message still
// uploading when its turn comes has no promise yet; it sees that it is first on arrival and does
// not wait.
QCoro::Task<> ChatMessageService::createTurn(QString rid)
{
    QPointer<ChatMessageService> self(this);
    // The condition is checked again after each wake, and self before anything else, because the
    // destructor also finishes these promises.
    while (self && m_createOrder.contains(rid) && m_createOrder.first() != rid) {
        auto turn = std::make_shared<QPromise<void>>();
        turn->start();
        m_turns.insert(rid, turn);
        QFuture<void> woken = turn->future();
        co_await woken;
    }
}

// Only the head of the line wakes its successor. When b fails its upload while a is still being
// created, b just drops out, and a wakes c later.
void ChatMessageService::passCreateTurn(const QString &rid)
{
    const bool first = !m_createOrder.isEmpty() && m_createOrder.first() == rid;
    m_createOrder.removeAll(rid);
    if (!first || m_createOrder.isEmpty())
        return;
    if (const std::shared_ptr<QPromise<void>> next = m_turns.take(m_createOrder.first()))
        next->finish();
}

// Runs the operation stored under key and turns its failure into a failed status, so the exception
// does not reach the caller. The stopwatch entry is what isDelivering and hasWork look at, so it
// must exist from before the first wait until the very end.
QCoro::Task<> ChatMessageService::deliver(QString key, bool edit, bool retry)
{
    QPointer<ChatMessageService> self(this);
    m_stopwatches.insert(key, clock().monotonicMs());
    // A copy is run, so the entry in m_pending can be removed or replaced meanwhile.
    const Operation operation = m_pending.value(key);
    std::exception_ptr error;
    if (operation) {
        try {
            auto task = operation();
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (!self)
        co_return;
    if (!edit)
        passCreateTurn(key);
    // Taken on failure too: m_createTexts already holds the new text then, so the retry sends it
    // and no separate edit is needed.
    const std::optional<QString> laterEdit =
        m_editsAfterCreate.contains(key) ? std::optional<QString>(m_editsAfterCreate.take(key))
                                         : std::nullopt;
    // Also reached when sendNew stopped early because the message was deleted, which clears its
    // entries in the same way.
    if (!error) {
        m_pending.remove(key);
        m_stages.remove(key);
        if (!edit) {
            m_createTexts.remove(key);
            m_unsent.remove(key);
        }
        if (edit)
            setStatus(key, ReactionStatus::sent);
        // Edited while it was being created with the text before: the edit
        // follows as one of the server's record.
        const QString created = m_createdIds.take(key);
        if (laterEdit && !m_deletedRids.contains(key)) {
            // Without a view there are no rows to search, so the id noted by sendNew stands in.
            const QString id = m_list ? createdIdOf(key) : created;
            if (!id.isEmpty() && id != key)
                editSent(id, *laterEdit);
        }
    } else {
        setStatus(key, ReactionStatus::failed);
        // Also when it failed before any request (an unreadable file): the
        // message stays, with its retry, and the log says why.
        slog().warning(QStringLiteral("chat message not sent (") +
                       stageOf(key).value_or(QStringLiteral("send")) + QStringLiteral("): ") +
                       reasonOf(error));
        ZelAnalytics::instance().track(
            ZelEvents::chatSendFailed(reasonOf(error), stageOf(key), elapsedOf(key), edit, retry));
    }
    // Removed after elapsedOf has read it and before endIfIdle, which would otherwise still count
    // this delivery as work. An edit started above has a stopwatch of its own under the server id.
    m_stopwatches.remove(key);
    endIfIdle();
}

// Gives nothing unless the actor's meta info has a non-null widgetId. The members are read before
// the first wait and not after it, so no check of the service is needed.
QCoro::Task<std::optional<Json>> ChatMessageService::metaInfo()
{
    const std::optional<Json> &meta = m_actor->metaInfo;
    if (!meta || !meta->is_object())
        co_return std::nullopt;
    const auto widget = meta->find("widgetId");
    if (widget == meta->end() || widget->is_null())
        co_return std::nullopt;
    const QString platform = platformWord();
    auto deviceTask = Storage::deviceIdGet();
    const QString deviceId = co_await std::move(deviceTask);
    auto versionTask = Config::getAppVersion();
    const QString version = co_await std::move(versionTask);
    Json context = Json::object();
    context["platform"] = platform.toStdString();
    context["deviceId"] = deviceId.toStdString();
    context["appVersion"] = version.toStdString();
    context["appType"] = "Qt";
    Json out = Json::object();
    out["context"] = std::move(context);
    co_return out;
}

// Uploads the files one by one, waits for its turn, then creates the message. An exception leaves
// to deliver, which marks the message failed. The attachment ids live only in this run, so they
// are lost with it.
QCoro::Task<> ChatMessageService::sendNew(QString rid, QString text, Json data,
                                          std::optional<SendFieldParentModel> context, bool ai)
{
    QPointer<ChatMessageService> self(this);
    const QList<FilePickerResult> files =
        context && context->files ? *context->files : QList<FilePickerResult>();
    QList<qint64> attachmentIds;
    if (!files.isEmpty()) {
        m_stages.insert(rid, kStageUpload);
        const qint64 started = clock().monotonicMs();
        for (const FilePickerResult &file : files) {
            std::exception_ptr failed;
            try {
                // Thrown inside the try so that an entry without a path ends like a failed upload,
                // with the reason "client".
                if (!file.file || file.file->isEmpty())
                    throw std::invalid_argument("a picked entry without a local file");
                auto upload = m_uploadApi.uploadFile(m_accId, *file.file);
                const Attachment stored = co_await std::move(upload);
                attachmentIds.append(stored.id);
            } catch (...) {
                failed = std::current_exception();
            }
            if (!self)
                co_return;
            if (failed) {
                ZelAnalytics::instance().track(
                    ZelEvents::attachmentUpload(QStringLiteral("chat"), false, reasonOf(failed),
                                                files.size(), clock().monotonicMs() - started));
                std::rethrow_exception(failed);
            }
        }
        ZelAnalytics::instance().track(
            ZelEvents::attachmentUpload(QStringLiteral("chat"), true, std::nullopt, files.size(),
                                        clock().monotonicMs() - started));
    }
    // Its files are on the server; the create waits for the one sent before.
    auto turn = createTurn(rid);
    co_await std::move(turn);
    if (!self)
        co_return;
    if (m_deletedRids.contains(rid))
        co_return; // deleted before it was created: nothing goes to the server
    auto metaTask = metaInfo();
    std::optional<Json> meta = co_await std::move(metaTask);
    if (!self)
        co_return;
    // Nothing waits between this line and the create call. An edit therefore either changes the
    // text read below, or finds the create stage and is kept to follow as an update.
    m_stages.insert(rid, kStageCreate);
    ReactionCreateOptions options;
    // An edit made while it waited changed the text it goes with.
    options.description = m_createTexts.value(rid, text);
    if (context && context->reaction)
        options.parentId = context->reaction->id;
    options.data = data;
    options.metaInfo = std::move(meta);
    if (ai)
        options.extra = aiPromptExtra(m_actor->id, QStringLiteral("/app/chat/") + m_actor->id);
    options.attachmentIds = attachmentIds;
    auto create =
        m_reactionApi.create(m_accId, m_actor->id, ReactionType::comment, std::move(options));
    ZelReaction record = co_await std::move(create);
    if (!self)
        co_return;
    // Noted before the deletion check and the merge, because without a view the merge does nothing
    // and deliver needs this id for a later edit.
    m_createdIds.insert(rid, record.id);
    if (m_deletedRids.contains(rid)) {
        // Deleted while it was being created: it goes from the server too.
        dropDeletedArrival(record);
        co_return;
    }
    addOrUpdateNewMsg(std::move(record));
    // Measured from the start of this delivery, so uploads and the wait for the turn are included,
    // but not earlier failed attempts.
    const auto watch = m_stopwatches.constFind(rid);
    const std::optional<qint64> duration =
        watch == m_stopwatches.constEnd() ? std::nullopt
                                          : std::optional<qint64>(clock().monotonicMs() - *watch);
    ZelAnalytics::instance().track(chatSentEvent(text, context, duration, attachmentIds.size()));
}

QCoro::Task<> ChatMessageService::sendEdit(QString id, QString text)
{
    QPointer<ChatMessageService> self(this);
    m_stages.insert(id, kStageUpdate);
    auto update = m_reactionApi.update(m_accId, m_actor->id, id, text);
    ZelReaction record = co_await std::move(update);
    if (!self || !m_list)
        co_return;
    // The answer shows the new text even when the realtime echo never comes.
    if (record.id == id) {
        // Still shown as sending, because deliver sets the final status once this returns.
        record.status = ReactionStatus::sending;
        replaceById(record, false);
    }
}

// The copy in m_unsent is changed first and regardless of the list, so that the next view shows
// the right status.
void ChatMessageService::setStatus(const QString &key, ReactionStatus status)
{
    if (const auto copy = m_unsent.find(key); copy != m_unsent.end())
        copy->status = status;
    if (!m_list)
        return;
    m_list->changeWhere([&key](const ZelReaction &r) { return r.id == key; },
                        [status](ZelReaction &r) { r.status = status; });
    m_list->addItems({});
}

// Needs a list. The first row with the id supplies the unread mark, which has to be read before
// updateWhere overwrites the row.
bool ChatMessageService::replaceById(const ZelReaction &reaction, bool keepUnreadMark)
{
    if (!m_list->holds(reaction.id))
        return false;
    const int count = m_list->count();
    int found = -1;
    for (int i = 0; i < count; ++i) {
        if (m_list->at(i).id == reaction.id) {
            found = i;
            break;
        }
    }
    if (found < 0)
        return false;
    ZelReaction replacement = reaction;
    if (keepUnreadMark)
        replacement.unreadMark = m_list->at(found).unreadMark;
    const QString id = reaction.id;
    m_list->updateWhere([&id](const ZelReaction &r) { return r.id == id; }, replacement);
    return true;
}

// True tells the caller to ignore the record. If "r1" was deleted as a local copy and record "57"
// arrives for it, the first arrival starts the server deletion and the second, from the echo or
// the create answer, finds "57" in m_deletedIds and starts none.
bool ChatMessageService::dropDeletedArrival(const ZelReaction &reaction)
{
    const QString rid = ridOf(reaction);
    if (rid.isEmpty() || !m_deletedRids.contains(rid))
        return false;
    if (!m_deletedIds.contains(reaction.id) && reaction.id != rid) {
        m_deletedIds.insert(reaction.id);
        Removed removed;
        // Kept so that deleteOnServer can show the record should the server refuse.
        removed.items.append(reaction);
        detached(deleteOnServer(reaction.id, std::move(removed)), QStringLiteral("chat_delete"));
    }
    return true;
}

void ChatMessageService::addOrUpdateNewMsg(ZelReaction reaction)
{
    if (!m_list)
        return;
    if (reaction.user.id == m_currentUserId) {
        reaction.status = ReactionStatus::sent;
        if (dropDeletedArrival(reaction))
            return;
        // Shown already as the server's record (a second push, or a reload
        // before the echo), or as the local copy, whose id is the request id.
        const QString rid = ridOf(reaction);
        const QString id = reaction.id;
        const auto same = [&id, &rid](const ZelReaction &r) {
            return r.id == id || (!rid.isEmpty() && r.id == rid);
        };
        const bool asRecord = m_list->holds(id);
        // A copy is looked for only under an id that differs from the record's, so one row is not
        // counted as both.
        const bool asCopy = !rid.isEmpty() && rid != id && m_list->holds(rid);
        if (!asRecord && !asCopy) {
            m_list->addNewItem(reaction, false);
            return;
        }
        if (asRecord && asCopy) {
            // The copy and the record both shown: one row stays.
            bool kept = false;
            m_list->removeWhere([&](const ZelReaction &r) {
                if (!same(r))
                    return false;
                // Gives false for the first match and true for those after it, so the first row
                // stays and is overwritten with the record below.
                return std::exchange(kept, true);
            });
        }
        if (asCopy) {
            // My later messages still on their way leave after this one has its
            // answer, so the server gives them a time no earlier than its own:
            // their copies stay above it, also when its time passed their guess.
            const qint64 at = reaction.createdAt;
            // If the record's time is 1000, a later copy still sending with 990 is moved to 1000,
            // and one with 1005 is left alone. Failed copies keep their time.
            m_list->changeWhere(
                [&rid, at, this](const ZelReaction &r) {
                    return r.id != rid && r.user.id == m_currentUserId &&
                           r.status == ReactionStatus::sending && r.id == ridOf(r) &&
                           r.createdAt < at;
                },
                [at](ZelReaction &r) { r.createdAt = at; });
        }
        m_list->updateWhere(same, reaction);
        // Dropped as soon as the record is seen, possibly before the create answer, so a view
        // opened in between does not get the copy as well.
        if (!rid.isEmpty() && rid != id)
            m_unsent.remove(rid);
        // The server has it: a failed create of it is not to be retried.
        if (!rid.isEmpty() && rid != id && !isDelivering(rid)) {
            // While a delivery of it runs, these entries are left for deliver to clear.
            m_pending.remove(rid);
            m_stages.remove(rid);
            m_createTexts.remove(rid);
        }
        return;
    }
    // Another user's message: a changed record keeps the unread mark its row has, and just a new
    // one is tried for marking.
    if (replaceById(reaction, true))
        return;
    reaction.tryMarkAsUnread();
    m_list->addNewItem(reaction, false);
}

// Takes everything held under the id into Removed, so that a refused deletion can be undone. A
// local copy needs no request: its rid in m_deletedRids makes sendNew stop before the create, or
// dropDeletedArrival delete the record afterwards.
void ChatMessageService::deleteMsg(const QString &id)
{
    if (!m_list)
        return;
    Removed removed;
    if (const auto stage = m_stages.constFind(id); stage != m_stages.constEnd())
        removed.stage = *stage;
    m_stages.remove(id);
    removed.pending = m_pending.take(id);
    m_unsent.remove(id);
    bool onServer = true;
    const auto matches = [&id](const ZelReaction &r) { return r.id == id; };
    for (int i = 0, n = m_list->count(); i < n; ++i) {
        const ZelReaction &item = m_list->at(i);
        if (!matches(item))
            continue;
        removed.items.append(item);
        const QString rid = ridOf(item);
        // Both are needed: a server record with a failed edit also has a pending operation, but
        // its id differs from its rid.
        if (removed.pending && rid == id)
            onServer = false; // a local copy: the server has not got it yet
        if (!rid.isEmpty())
            m_deletedRids.insert(rid);
    }
    if (!removed.items.isEmpty())
        m_list->removeWhere(matches);
    if (!onServer)
        return;
    m_deletedIds.insert(id);
    detached(deleteOnServer(id, std::move(removed)), QStringLiteral("chat_delete"));
}

QCoro::Task<> ChatMessageService::deleteOnServer(QString id, Removed removed)
{
    QPointer<ChatMessageService> self(this);
    // The call holds this pointer and copies of the ids instead of the service, so it can finish
    // after the service is gone.
    RpcReaction *api = &m_reactionApi;
    auto call = [api, acc = m_accId, root = m_actor->id, id]() {
        return api->remove(acc, root, id);
    };
    auto guarded = guardedAsync(std::move(call), QStringLiteral("chat_delete_message"));
    const auto done = co_await std::move(guarded);
    if (done || !self)
        co_return;
    // Refused: the message is shown again where it was, and can be acted on again.
    m_deletedIds.remove(id);
    // Cleared so that later records of this message are merged again rather than dropped.
    for (const ZelReaction &item : std::as_const(removed.items)) {
        const QString rid = ridOf(item);
        if (!rid.isEmpty())
            m_deletedRids.remove(rid);
    }
    // Brings back the retry of an edit that had failed before the deletion.
    if (removed.pending) {
        m_pending.insert(id, removed.pending);
        if (removed.stage)
            m_stages.insert(id, *removed.stage);
    }
    if (m_list && !removed.items.isEmpty()) {
        bool present = false;
        // The row may have come back while the request ran, and adding it again would show it
        // twice.
        for (int i = 0, n = m_list->count(); i < n && !present; ++i)
            present = m_list->at(i).id == id;
        if (!present)
            m_list->addItems(removed.items);
    }
    Q_EMIT deleteFailed(id);
}

// Needs a list. For id "r1": a row "r1" with a pending create is unsent; no such row but a row
// "57" with rid "r1" is created; neither is gone. A row found under a server id is sent.
ChatMessageService::Target ChatMessageService::editTarget(const QString &id) const
{
    for (int i = 0, n = m_list->count(); i < n; ++i) {
        const ZelReaction &item = m_list->at(i);
        if (item.id == id)
            return ridOf(item) == id && m_pending.contains(id) ? Target::unsent : Target::sent;
    }
    return createdIdOf(id).isEmpty() ? Target::gone : Target::created;
}

QString ChatMessageService::createdIdOf(const QString &rid) const
{
    const std::string key = rid.toStdString();
    for (int i = 0, n = m_list->count(); i < n; ++i) {
        const ZelReaction &item = m_list->at(i);
        const std::string *own = ridBytes(item);
        // The user is compared too, and a row whose id is the rid itself is skipped because it is
        // still the local copy.
        if (item.user.id == m_currentUserId && own && *own == key && item.id != rid)
            return item.id;
    }
    return QString();
}

QCoro::Task<> ChatMessageService::editUnsent(QString rid, QString text)
{
    // Stored whichever way the edit goes on, since both a create yet to leave and a retry after a
    // failure read the text from here.
    m_createTexts.insert(rid, text);
    if (const auto copy = m_unsent.find(rid); copy != m_unsent.end())
        copy->description = text;
    m_list->changeWhere([&rid](const ZelReaction &r) { return r.id == rid; },
                        [&text](ZelReaction &r) { r.description = text; });
    if (isDelivering(rid) && stageOf(rid) != kStageCreate) {
        // Still uploading or waiting for its turn: it leaves with the new text.
        m_list->addItems({});
        co_return;
    }
    if (isDelivering(rid)) {
        // The create already left with the text before; the new text follows
        // it as an edit once the server has the message.
        m_editsAfterCreate.insert(rid, text);
        m_list->addItems({});
        co_return;
    }
    // Never delivered: the create goes again, with the new text.
    setStatus(rid, ReactionStatus::sending);
    auto delivery = deliverInTurn(rid, true);
    co_await std::move(delivery);
}

// With a view the edit goes through sendMsg, so its row shows the progress. The text is copied
// either way, because the caller's string ends before the detached work does.
void ChatMessageService::editSent(const QString &id, const QString &text)
{
    if (!m_list) {
        // No view: the update goes on its own.
        m_pending.insert(id, [this, id, text]() { return sendEdit(id, text); });
        // deliver starts its stopwatch before its first wait, which keeps the service from ending
        // as idle when the create's delivery finishes.
        detached(deliver(id, true, false), QStringLiteral("chat_edit_after_create"));
        return;
    }
    for (int i = 0, n = m_list->count(); i < n; ++i) {
        if (m_list->at(i).id != id)
            continue;
        SendFieldParentModel context;
        context.reaction = std::make_shared<const ZelReaction>(m_list->at(i));
        context.type = SendFieldParentType::edit;
        detached(sendMsg(text, std::move(context)), QStringLiteral("chat_edit_after_create"));
        return;
    }
}

} // namespace zel
