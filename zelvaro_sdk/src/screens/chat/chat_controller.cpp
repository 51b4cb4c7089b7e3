/*
 * Runs one chat view: it joins the actor, the message list, the message service and the AI
 * watches, and holds the state of the composer. The constructor wires them in order, with the list
 * first because the service works on it. User actions change the composer's context through
 * setContext() or send through the service, and a send then clears or restores the context. Read
 * state flows both ways: seen messages are reported to the server, and the others' read time
 * changes the status of my own. Callbacks that may outlive the view hold a guarded pointer to it
 * or share only the actor.
 */
#include "screens/chat/chat_controller.h"

#include "api/rpc/zel_api.h"
#include "chat_quote_holder.h"
#include "core/ai/ai_conversations.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/guard/guarded.h"
#include "utils/clock.h"
#include "utils/detached.h"
#include "widgets/ui/loader_service.h"

#include <utility>

namespace zel {

namespace {
// One page of the thread; updates the actor's read time from the reply and,
// for a page of unread messages, marks them and the oldest of them.
QCoro::Task<QList<ZelReaction>> fetchPage(std::shared_ptr<ZelActor> actor, int offset, int limit,
                                          std::function<void(QList<ZelReaction> &)> onPage)
{
    // The actor is held by value, so it lives until the reply arrives even if the view is closed
    // meanwhile.
    auto task = zelApi().reaction.list(actor->accId, actor->id, limit, offset);
    RpcReactionList page = co_await std::move(task);
    ZelActor::Changes changes;
    changes.maxReadTimeOtherUsers = page.readTime;
    actor->update(changes);
    // The callback edits the page in place before it is returned, so the list receives the
    // messages already marked.
    if (onPage)
        onPage(page.reactions);
    co_return page.reactions;
}
} // namespace

ChatController::ChatController(std::shared_ptr<ZelActor> actor, Options options, QObject *parent)
    : QObject(parent)
    , m_actor(std::move(actor))
    , m_options(std::move(options))
{
    // Loaders, timers and hooks below can run after the view is gone; they test this pointer
    // instead of relying on this.
    QPointer<ChatController> self(this);
    const std::shared_ptr<ZelActor> chat = m_actor;
    auto loader = [chat](int offset, int limit) { return fetchPage(chat, offset, limit, {}); };
    auto refreshLoader = [chat, self](int offset, int limit) {
        return fetchPage(chat, offset, limit, [self](QList<ZelReaction> &page) {
            if (!self || page.isEmpty())
                return;
            // Only the first non-empty page sets the id; later pages leave it as it is.
            if (self->m_firstUnreadId.isEmpty())
                self->m_firstUnreadId = page.last().id;
            for (ZelReaction &message : page)
                message.unreadMark = true;
        });
    };
    List::Options listOptions;
    // A chat with 7 unread messages gets an initial offset of 7; a negative count is raised to 0.
    listOptions.initOffset = int(std::max<qint64>(0, m_actor->unreadReactions));
    listOptions.onLoadRefresh = refreshLoader;
    m_list = new List(
        m_options.itemBuilder, loader, [](const ZelReaction &r) { return r.created(); },
        SmartListType::reactions, listOptions, this);
    if (m_options.clock)
        m_list->setClock(m_options.clock);

    // The chat's service: a new one, or the one an earlier view left
    // delivering, which shows its messages still on their way or failed.
    m_service = ChatMessageService::open(m_actor, m_list, m_options.myUserId, m_actor->accId, this);
    if (m_options.clock)
        m_service->setClock(m_options.clock);
    connect(m_service, &ChatMessageService::deleteFailed, this, &ChatController::deleteFailed);
    // Subscribed last, when the service has its clock and its failure signal is connected.
    m_service->wsSubscribe();

    // The realtime socket of the signed-in session: a chat that missed
    // events while it was down catches up when it is back.
    connect(&zelApi().ws, &WsApi::connectedChanged, this,
            &ChatController::realtimeConnectedChanged);

    // My messages turn read as the others' read time passes them: their rows
    // are drawn again with the new status.
    m_readTime = m_actor->maxReadTimeOtherUsers;
    // The starting read time is stored just before the listener is added, so onReadTimeChanged()
    // has a value to compare with from the first call.
    m_actorListener = m_actor->addListener([self] {
        if (self)
            self->onReadTimeChanged();
    });

    ChatAiWatches::Hooks hooks;
    hooks.myUserId = m_options.myUserId;
    // A lambda coroutine reaches its captures through the lambda object, which lives in the
    // watches' hooks. Both hooks read their captures before the first await only, because the
    // object may be gone afterwards.
    hooks.resyncRecent = [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        auto task = self->m_service->resyncRecent();
        co_await std::move(task);
    };
    // Holds the actor and not the view, since cancelling needs only the ids of the chat and the
    // prompt.
    hooks.cancel = [chat](QString promptId) -> QCoro::Task<QString> {
        auto task = zelApi().ai.taskCancel(chat->accId, chat->id, promptId);
        const AiTaskState state = co_await std::move(task);
        co_return state.status;
    };
    m_ai = new ChatAiWatches(std::move(hooks), m_options.clock, this);
    connect(m_ai, &ChatAiWatches::redrawNeeded, this, &ChatController::redrawNeeded);
    connect(m_ai, &ChatAiWatches::stopFailed, this, &ChatController::stopAiFailed);

    // The host's quote arrives 300 ms after opening, and whenever the host
    // writes one later (a details tab that hands over a quote after the chat
    // was built).
    if (m_options.quoteHolder) {
        m_quoteTimer = clock().startTimer(kQuoteDelayMs, [self] {
            if (!self)
                return;
            // Cleared first, as the timer has fired and the destructor must not cancel it any
            // more.
            self->m_quoteTimer = 0;
            self->takeQuote();
        });
        connect(m_options.quoteHolder.data(), &ChatQuoteHolder::changed, this,
                [this] { takeQuote(); });
    }

    // An AI console conversation sends its waiting first prompt once the chat
    // shows; without the workspace's AI the prompt is dropped.
    if (m_options.aiConsole) {
        if (std::optional<QString> prompt =
                AiConversations::instance().takePendingPrompt(m_actor->id)) {
            // The timer's id is not kept, so the destructor cannot cancel it; the test of self
            // covers a view closed before it fires. The AI agent is looked up at that moment and
            // not while the chat is being built.
            clock().startTimer(0, [self, text = *prompt] {
                if (!self || !self->aiAgent())
                    return;
                detached(self->m_service->sendMsg(text, std::nullopt, true),
                         QStringLiteral("chat_ai_starter"));
                ZelAnalytics::instance().track(
                    ZelEvents::aiPromptSent(QStringLiteral("ai_starter"), text.size()));
            });
        }
    }
}

ChatController::~ChatController()
{
    *m_alive = false;
    // The actor is shared and may outlive this view, so its listener has to be taken off here.
    m_actor->removeListener(m_actorListener);
    if (m_quoteTimer)
        clock().cancelTimer(m_quoteTimer);
    // Deliveries under way go on without the view.
    m_service->close();
}

Clock &ChatController::clock() const
{
    return m_options.clock ? *m_options.clock : Clock::system();
}

// Group chats show every author. A P2P chat shows only authors that are not one of its own users,
// as isP2pChatUser() tells.
bool ChatController::showAuthor(const ZelReaction &message) const
{
    if (!m_actor->isP2pChat())
        return true;
    return !m_actor->isP2pChatUser(message.user.id);
}

ReactionStatus ChatController::displayStatus(const ZelReaction &message) const
{
    if (!isMine(message) || message.status == ReactionStatus::sending ||
        message.status == ReactionStatus::failed)
        return message.status;
    // The limit is inclusive: with a read time of 100, a message created at 100 is read and one
    // created at 101 is only sent.
    return m_actor->maxReadTimeOtherUsers >= message.createdAt ? ReactionStatus::read
                                                               : ReactionStatus::sent;
}

void ChatController::onReadTimeChanged()
{
    const qint64 before = m_readTime;
    const qint64 now = m_actor->maxReadTimeOtherUsers;
    if (now == before)
        return;
    m_readTime = now;
    // Ordering the two times lets the same range serve a read time that moves back. The lower end
    // is left out and the upper one included, to match displayStatus(): from 100 to 200, a message
    // of 100 was read before and does not change, while one of 200 does.
    const qint64 low = std::min(before, now);
    const qint64 high = std::max(before, now);
    bool any = false;
    m_list->changeWhere(
        [this, low, high](const ZelReaction &r) {
            return isMine(r) && r.status != ReactionStatus::sending &&
                   r.status != ReactionStatus::failed && r.createdAt > low && r.createdAt <= high;
        },
        [&any](ZelReaction &) { any = true; });
    // The empty call adds no message; it makes the list draw its changed rows, and is skipped when
    // no row of mine lies in the range.
    if (any)
        m_list->addItems({});
}

void ChatController::realtimeConnectedChanged(bool connected)
{
    // Only the return of the connection matters here; losing it needs no action.
    if (connected)
        m_service->onRealtimeConnected();
}

QString ChatController::composerPreload() const
{
    if (isEditing() && m_context->reaction)
        return m_context->reaction->description;
    return QString();
}

void ChatController::setContext(std::optional<SendFieldParentModel> context)
{
    m_context = std::move(context);
    Q_EMIT contextChanged();
}

void ChatController::reply(const ZelReaction &message)
{
    // Leaving an edit for a reply brings back the files set aside and empties their place. From
    // any other context its files move over to the reply. Both are read before setContext()
    // replaces the old context.
    SendFieldParentModel next;
    next.reaction = std::make_shared<const ZelReaction>(message);
    next.files = isEditing() ? std::exchange(m_filesAside, std::nullopt)
                 : m_context ? m_context->files
                             : std::nullopt;
    next.type = SendFieldParentType::reply;
    setContext(std::move(next));
}

void ChatController::edit(const ZelReaction &message)
{
    // An edit carries no files: those picked for a new message wait for it.
    if (!isEditing() && m_context && m_context->files && !m_context->files->isEmpty())
        m_filesAside = m_context->files;
    // Going from one edit straight to another leaves m_filesAside untouched, so the files still
    // wait for the next new message.
    SendFieldParentModel next;
    next.reaction = std::make_shared<const ZelReaction>(message);
    next.type = SendFieldParentType::edit;
    setContext(std::move(next));
}

// Hands over the files that waited during an edit as a file context, or nothing when there were
// none. The files are moved out, so a second call returns nothing.
std::optional<SendFieldParentModel> ChatController::contextAfterEdit()
{
    std::optional<QList<FilePickerResult>> files = std::exchange(m_filesAside, std::nullopt);
    if (!files)
        return std::nullopt;
    SendFieldParentModel next;
    next.files = std::move(files);
    next.type = SendFieldParentType::file;
    return next;
}

void ChatController::quote(std::optional<ZelReaction> message, const QString &text)
{
    m_filesAside.reset(); // a quote starts without files, as from any context
    SendFieldParentModel next;
    // A quote taken from the host has only text, so the context then has no message to refer to.
    if (message)
        next.reaction = std::make_shared<const ZelReaction>(std::move(*message));
    next.text = text;
    next.type = SendFieldParentType::reply;
    setContext(std::move(next));
}

void ChatController::filesSelected(const QList<FilePickerResult> &files)
{
    // An empty selection changes nothing, so files picked earlier stay.
    if (files.isEmpty())
        return;
    if (isEditing()) {
        m_filesAside = files; // for the message after the edit
        return;
    }
    // The new selection replaces the files picked before instead of adding to them. A message
    // being replied to is kept, so the files go out with the reply.
    SendFieldParentModel next;
    if (m_context) {
        next.reaction = m_context->reaction;
        next.type = m_context->type;
    } else {
        next.type = SendFieldParentType::file;
    }
    next.files = files;
    setContext(std::move(next));
}

void ChatController::clearContext()
{
    if (!m_context)
        return;
    // Cancelling an edit returns to the files that waited for it; cancelling anything else leaves
    // the composer without a context.
    setContext(isEditing() ? contextAfterEdit() : std::nullopt);
}

std::optional<bool> ChatController::askAiToggle() const
{
    // No value means that no toggle is shown: without an AI agent there is nothing to ask, and in
    // the AI console send() asks the AI regardless of the toggle.
    if (!aiAgent() || m_options.aiConsole)
        return std::nullopt;
    return m_askAi;
}

void ChatController::setAskAi(bool on)
{
    // Tracked before the comparison, so setting the value it already has is counted too but emits
    // no signal.
    ZelAnalytics::instance().track(ZelEvents::aiAskToggled(on));
    if (on == m_askAi)
        return;
    m_askAi = on;
    Q_EMIT askAiChanged();
}

void ChatController::send(const QString &text)
{
    const bool ai = aiAgent() && (m_options.aiConsole || m_askAi);
    // A copy is taken because m_context is replaced at the end of this method, while delivery may
    // still be under way.
    std::optional<SendFieldParentModel> context = m_context;
    detached(m_service->sendMsg(text, context, ai), QStringLiteral("chat_send"));
    if (ai) {
        ZelAnalytics::instance().track(ZelEvents::aiPromptSent(
            m_options.aiConsole ? QStringLiteral("ai_tab") : QStringLiteral("chat"), text.size()));
        // The toggle holds for one message only. It is reset here and not through setAskAi(),
        // which would track the reset as a choice of the user.
        if (!m_options.aiConsole && m_askAi) {
            m_askAi = false;
            Q_EMIT askAiChanged();
        }
    }
    // isEditing() still describes the context just sent: after an edit the files set aside come
    // back, after other messages the context is emptied.
    if (context)
        setContext(isEditing() ? contextAfterEdit() : std::nullopt);
}

// A reaction goes out as a reply whose text is the emoji. It has a context of its own, so the
// draft's context, its files and the AI toggle stay as they are.
void ChatController::react(const ZelReaction &message, const QString &emoji,
                           const QString &selectedText)
{
    SendFieldParentModel context;
    context.reaction = std::make_shared<const ZelReaction>(message);
    if (!selectedText.isEmpty())
        context.text = selectedText;
    context.type = SendFieldParentType::reply;
    detached(m_service->sendMsg(emoji, context, false), QStringLiteral("chat_react"));
}

bool ChatController::visibilityChanged(const ZelReaction &message, double visibleFraction,
                                       double visibleBottom, double height)
{
    // The second test can pass where the first fails: with a fraction of 0.3, a bottom of 250 and
    // a height of 400, 500 > 400 counts as seen.
    const bool seen = visibleFraction > 0.5 || 2 * visibleBottom > height;
    if (!seen)
        return false;
    // The list's own copy holds the current mark; a view may hold an older one.
    bool marked = false;
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->at(i).id == message.id) {
            marked = m_list->at(i).unreadMark;
            break;
        }
    }
    // The mark is removed below, so further visibility reports for the same message end here and
    // it is not counted twice.
    if (!marked)
        return false;
    // Seeing a message reads the older unread ones as well. With marks at 10, 20 and 30, seeing
    // the one at 20 clears two marks and reports a count of 2 up to time 20.
    const qint64 until = message.createdAt;
    qint64 count = 0;
    m_list->changeWhere(
        [until](const ZelReaction &r) { return r.unreadMark && r.createdAt <= until; },
        [&count](ZelReaction &r) {
            r.unreadMark = false;
            ++count;
        });
    m_actor->markAsReadReactions(count);
    // The request owns the actor and copies of the numbers, so it does not depend on this view.
    const std::shared_ptr<ZelActor> chat = m_actor;
    guardedUnawaited(
        [chat, count, until]() -> QCoro::Task<> {
            auto task = zelApi().reaction.readUpdate(chat->accId, chat->id, count, until);
            co_await std::move(task);
        },
        QStringLiteral("chat_read_update"));
    // Adds nothing; it makes the list draw the rows whose marks were removed.
    m_list->addItems({});
    return true;
}

QCoro::Task<bool> ChatController::scrollToMsg(QString id)
{
    const auto held = [](List *list, const QString &id) {
        for (int i = 0; i < list->count(); ++i)
            if (list->at(i).id == id)
                return true;
        return false;
    };
    // A message already in the list needs no loading, so no loader appears.
    if (held(m_list, id)) {
        m_list->scrollAndHighlight(id);
        co_return true;
    }
    QPointer<ChatController> self(this);
    QPointer<List> list(m_list);
    // List and id are passed as parameters because those are copied into the coroutine. Captures
    // would belong to the temporary lambda, which is gone once this statement ends.
    auto load = [](QPointer<List> list, QString id) -> QCoro::Task<> {
        if (list) {
            auto task = list->loadMore(id);
            co_await std::move(task);
        }
    }(list, id);
    // A host may supply its own loader; otherwise the common one is shown while the list loads.
    if (m_options.underLoader) {
        auto task = m_options.underLoader(std::move(load));
        co_await std::move(task);
    } else {
        auto task = LoaderService::show(std::move(load));
        co_await std::move(task);
    }
    // The wait may have outlived the view or the list, and loading may not have brought the
    // message; each of these answers false without scrolling.
    if (!self || !list || !held(list, id))
        co_return false;
    list->scrollAndHighlight(id);
    co_return true;
}

void ChatController::takeQuote()
{
    ChatQuoteHolder *holder = m_options.quoteHolder;
    // The timer and the holder's signal both lead here, so the text may have been taken already;
    // empty text must not replace the current context.
    if (!holder || holder->text().isEmpty())
        return;
    // Copied before the holder is cleared, and cleared before quote() so that the same text is not
    // taken twice.
    const QString text = holder->text();
    holder->clear();
    quote(std::nullopt, text);
}

} // namespace zel
