#pragma once

#include "core/ai/ai_reply.h"

#include <QDateTime>

#include <optional>

namespace zel {

// Whether an answer in progress is still being written, should be asked for
// again, or has stalled. The order is relied on: the owner acts on every value
// after `working`.
enum class AiReplyHealth { working, recheck, stalled };

// The stop control of an AI answer: none, the user may stop it, or a stop is pending.
enum class AiReplyControl { none, stop, stopping };

// Follows one AI answer while it is written. The caller hands in the local
// time with every observation, so the watch never reads a clock itself.
class AiReplyWatch
{
public:
    static constexpr qint64 kRecheckAfterMs = 30'000;
    static constexpr qint64 kGraceAfterDeadlineMs = 120'000;
    static constexpr qint64 kLimitWithoutDeadlineMs = 300'000;

    AiReplyWatch(AiReply reply, const QDateTime &now);

    // Stores the reply; whether it differs from the one seen before. A change
    // moves the change time and the local deadline to `now`.
    bool update(const AiReply &reply, const QDateTime &now);
    AiReplyHealth health(const QDateTime &now) const;

    const AiReply &reply() const { return m_reply; }
    QDateTime changedAt() const { return m_changedAt; }
    const std::optional<QDateTime> &deadline() const { return m_deadline; }

    // When the owner last asked the server again; the watch never sets it.
    std::optional<QDateTime> lastRecheckAt;

private:
    void observe(const AiReply &reply, const QDateTime &now);
    static bool changed(const AiReply &before, const AiReply &after);

    AiReply m_reply;
    QDateTime m_changedAt;
    std::optional<QDateTime> m_deadline;
};

} // namespace zel
