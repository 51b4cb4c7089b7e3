/*
 * Follows the AI answers of a chat from the moment they are drawn. Drawing an answer calls
 * observe(), which feeds its watch and starts a timer while the answer is in progress. The timer's
 * ticks reload answers due for a recheck, report stalled ones and end the timer once nothing is in
 * progress. Stopping is kept as a set of answer ids that observe() turns into the card's control.
 * The coroutines can outlive this object, so they test a guarded pointer before they touch it
 * after an await.
 */
#include "screens/chat/chat_ai_watches.h"

#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "utils/detached.h"
#include "utils/logger.h"

#include <QPointer>

#include <typeinfo>

namespace zel {

ChatAiWatches::ChatAiWatches(Hooks hooks, Clock *clock, QObject *parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
    , m_clock(clock)
{}

ChatAiWatches::~ChatAiWatches()
{
    *m_alive = false;
    if (m_ticker)
        clock().cancelTimer(m_ticker);
}

// The pointer refers into m_watches, so it holds only until the next append, which may move the
// entries.
AiReplyWatch *ChatAiWatches::find(const QString &id)
{
    for (auto &entry : m_watches)
        if (entry.first == id)
            return &entry.second;
    return nullptr;
}

const AiReplyWatch *ChatAiWatches::watch(const QString &answerId) const
{
    for (const auto &entry : m_watches)
        if (entry.first == answerId)
            return &entry.second;
    return nullptr;
}

AiAnswerState ChatAiWatches::observe(const ZelReaction &message)
{
    AiAnswerState state;
    const std::optional<AiReply> reply =
        message.ai ? AiReply::fromTreeInfo(*message.ai) : std::nullopt;
    state.reply = reply.value_or(AiReply{});
    const QDateTime now = clock().now();
    AiReplyWatch *watch = find(message.id);
    if (!watch) {
        m_watches.append({message.id, AiReplyWatch(state.reply, now)});
        watch = &m_watches.last().second;
    } else {
        watch->update(state.reply, now);
    }
    // An answer that is over drops its pending stop here; this is what ends the stopping state
    // after a successful stop().
    if (!state.reply.inProgress)
        m_stopping.remove(message.id);
    else
        ensureTicker();
    state.health = watch->health(now);
    state.prompt = message.parentActor;
    // Stop and ask again are offered only for my own prompts; an answer to someone else's prompt
    // shows neither.
    const bool ownPrompt = state.prompt && state.prompt->user.id == m_hooks.myUserId;
    if (ownPrompt && state.reply.inProgress)
        state.control =
            m_stopping.contains(message.id) ? AiReplyControl::stopping : AiReplyControl::stop;
    state.canRetry =
        ownPrompt && !state.reply.inProgress && !state.prompt->description.trimmed().isEmpty();
    state.stalled = m_stalled.contains(message.id);
    return state;
}

void ChatAiWatches::ensureTicker()
{
    if (!m_ticker)
        armTicker();
}

void ChatAiWatches::armTicker()
{
    QPointer<ChatAiWatches> self(this);
    m_ticker = clock().startTimer(kTickMs, [self] {
        if (!self)
            return;
        // Periodic: the next tick is due 5 s after this one, unless the tick stops it.
        self->m_ticker = 0;
        // The timer is armed before the tick runs so that a tick with nothing left in progress can
        // cancel it. In the other order the timer would be armed again after the tick had ended
        // it.
        self->armTicker();
        detached(self->tick(), QStringLiteral("chat_ai_tick"));
    });
}

QCoro::Task<> ChatAiWatches::tick()
{
    const QDateTime now = clock().now();
    bool reload = false;
    bool redraw = false;
    bool anyInProgress = false;
    for (auto &[id, watch] : m_watches) {
        if (!watch.reply().inProgress)
            continue;
        const AiReplyHealth health = watch.health(now);
        if (health == AiReplyHealth::stalled) {
            // The id stays in the set, so an answer is tracked as stalled once and not on every
            // later tick.
            if (!m_stalled.contains(id)) {
                m_stalled.insert(id);
                ZelAnalytics::instance().track(ZelEvents::aiReplyStalled);
                redraw = true;
            }
        } else if (health == AiReplyHealth::recheck) {
            watch.lastRecheckAt = now;
            // One flag serves the whole list: three answers due in the same tick cause a single
            // reload.
            reload = true;
        }
        anyInProgress = true;
    }
    // With nothing in progress the ticker ends; observe() starts it again for the next answer that
    // is.
    if (!anyInProgress) {
        if (m_ticker)
            clock().cancelTimer(m_ticker);
        m_ticker = 0;
        co_return;
    }
    QPointer<ChatAiWatches> self(this);
    if (reload) {
        auto task = refresh(false);
        co_await std::move(task);
    }
    if (redraw && self)
        Q_EMIT self->redrawNeeded();
}

QCoro::Task<> ChatAiWatches::refresh(bool forced)
{
    // A refresh by the user counts as a recheck of every watch, so all of them get the current
    // time.
    if (forced) {
        const QDateTime now = clock().now();
        for (auto &entry : m_watches)
            entry.second.lastRecheckAt = now;
        ZelAnalytics::instance().track(ZelEvents::aiRefresh);
    }
    if (!m_hooks.resyncRecent)
        co_return;
    // Failures end here, so tick() still reaches its redraw and stop() does not take a failed
    // reload for a failed stop.
    try {
        auto task = m_hooks.resyncRecent();
        co_await std::move(task);
    } catch (const std::exception &error) {
        // Silent for the user; the analytics error hook does nothing in this client.
        ZelAnalytics::instance().recordError(std::make_exception_ptr(
            std::runtime_error(std::string("ai resync failed: ") + typeid(error).name())));
    } catch (...) {
        ZelAnalytics::instance().recordError(
            std::make_exception_ptr(std::runtime_error("ai resync failed: unknown")));
    }
}

QCoro::Task<> ChatAiWatches::stop(QString answerId, std::shared_ptr<const ZelReaction> prompt)
{
    QPointer<ChatAiWatches> self(this);
    // Marked before the request goes out, so the redraw shows the card as stopping at once.
    m_stopping.insert(answerId);
    Q_EMIT redrawNeeded();
    try {
        // A missing prompt or hook is thrown so that it takes the same failure path as a failed
        // request.
        if (!prompt || !m_hooks.cancel)
            throw std::runtime_error("no prompt to stop");
        auto task = m_hooks.cancel(prompt->id);
        const QString status = co_await std::move(task);
        ZelAnalytics::instance().track(ZelEvents::aiStop(status));
        AiTaskState state;
        state.status = status;
        // A finished status means the stored answer has changed, so the page is reloaded to show
        // it.
        if (state.finished() && self) {
            auto reload = self->refresh(false);
            co_await std::move(reload);
        }
        // The id stays in m_stopping on success: the card keeps showing the stop as pending until
        // observe() sees the answer over.
        co_return;
    } catch (const std::exception &error) {
        slog().warning(QStringLiteral("ai stop failed"), QString::fromUtf8(error.what()));
    } catch (...) {
        slog().warning(QStringLiteral("ai stop failed"));
    }
    // After a failure the mark is taken back, so the redraw offers stop again.
    if (self) {
        self->m_stopping.remove(answerId);
        Q_EMIT self->redrawNeeded();
    }
    ZelAnalytics::instance().track(ZelEvents::aiStop(QStringLiteral("error")));
    // Tested again because a slot of redrawNeeded may have destroyed this object.
    if (self)
        Q_EMIT self->stopFailed();
}

} // namespace zel
