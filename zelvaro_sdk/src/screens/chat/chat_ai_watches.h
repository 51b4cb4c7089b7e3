#pragma once

#include "core/ai/ai_reply_watch.h"
#include "models/zel_reaction.h"
#include "utils/clock.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zel {

// What the answer card of one AI answer is given.
struct AiAnswerState
{
    AiReply reply;
    AiReplyHealth health = AiReplyHealth::working;
    AiReplyControl control = AiReplyControl::none;
    // The user message the answer replies to, when known.
    std::shared_ptr<const ZelReaction> prompt;
    // The prompt is mine, the answer is over and the prompt has text: it can be sent again.
    bool canRetry = false;
    bool stalled = false;
};

// The AI answers a chat has drawn: one watch per answer, a 5 s ticker while
// any of them is still being written that asks the server again for answers
// that seem stuck and reports the ones that stalled, and the stop and refresh
// actions of the answer card. Time comes from the injected clock.
class ChatAiWatches : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kTickMs = 5000;

    struct Hooks
    {
        // Reloads the newest page of the thread; may throw.
        std::function<QCoro::Task<>()> resyncRecent;
        // "ai/task/cancel" for the prompt's id: the task's status; may throw.
        std::function<QCoro::Task<QString>(QString promptId)> cancel;
        qint64 myUserId = 0;
    };

    explicit ChatAiWatches(Hooks hooks, Clock *clock = nullptr, QObject *parent = nullptr);
    ~ChatAiWatches() override;

    // Observes the answer as it is drawn (creating or updating its watch) and
    // answers what its card shows; starts the ticker for an answer in progress.
    AiAnswerState observe(const ZelReaction &message);

    // One tick of the ticker (tests call it through the clock).
    QCoro::Task<> tick();
    // The card's refresh (forced) or the ticker's reload.
    QCoro::Task<> refresh(bool forced);
    // The card's stop: pending until the server answered; a failure emits stopFailed.
    QCoro::Task<> stop(QString answerId, std::shared_ptr<const ZelReaction> prompt);

    bool tickerRunning() const { return m_ticker != 0; }
    bool isStopping(const QString &answerId) const { return m_stopping.contains(answerId); }
    bool isStalled(const QString &answerId) const { return m_stalled.contains(answerId); }
    const AiReplyWatch *watch(const QString &answerId) const;
    int watchCount() const { return int(m_watches.size()); }

Q_SIGNALS:
    // The cards must be drawn again (stop pending or over, a stall).
    void redrawNeeded();
    void stopFailed();

private:
    Clock &clock() const { return m_clock ? *m_clock : Clock::system(); }
    AiReplyWatch *find(const QString &id);
    void ensureTicker();
    void armTicker();

    Hooks m_hooks;
    Clock *m_clock;
    // In insertion order; never removed while the chat lives.
    QList<QPair<QString, AiReplyWatch>> m_watches;
    QSet<QString> m_stopping;
    QSet<QString> m_stalled;
    Clock::TimerId m_ticker = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace zel
