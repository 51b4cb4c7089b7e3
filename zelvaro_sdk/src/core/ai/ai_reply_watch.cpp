/*
 * Judges from the caller's local times whether an answer is still moving. Each visible change
 * restarts the waiting period through observe(), and health() measures the silence since then. The
 * owner must set lastRecheckAt after asking the server again, since a stall is reported only on
 * the strength of such a recheck.
 */
#include "core/ai/ai_reply_watch.h"

namespace zel {

AiReplyWatch::AiReplyWatch(AiReply reply, const QDateTime &now)
    : m_reply(std::move(reply))
{
    // Reads the member because the parameter has already been moved from.
    observe(m_reply, now);
}

bool AiReplyWatch::changed(const AiReply &before, const AiReply &after)
{
    if (before.inProgress != after.inProgress || before.steps.size() != after.steps.size() ||
        before.writtenAt != after.writtenAt || before.canceled != after.canceled)
        return true;
    // A repeated step may only raise its count, so the last step's count is compared when the
    // number of steps is the same.
    return !before.steps.isEmpty() && !after.steps.isEmpty() &&
           before.steps.last().count != after.steps.last().count;
}

bool AiReplyWatch::update(const AiReply &reply, const QDateTime &now)
{
    const bool moved = changed(m_reply, reply);
    m_reply = reply;
    if (moved)
        observe(m_reply, now);
    return moved;
}

void AiReplyWatch::observe(const AiReply &reply, const QDateTime &now)
{
    m_changedAt = now;
    // The server's span is added to the local time, so the two clocks need not agree.
    if (const auto in = reply.deadlineIn())
        m_deadline = now.addMSecs(in->count());
    else
        m_deadline.reset();
}

AiReplyHealth AiReplyWatch::health(const QDateTime &now) const
{
    if (!m_reply.inProgress)
        return AiReplyHealth::working;
    const QDateTime limit = m_deadline ? m_deadline->addMSecs(kGraceAfterDeadlineMs)
                                       : m_changedAt.addMSecs(kLimitWithoutDeadlineMs);
    const bool pastLimit = now > limit;
    // Being late is not enough: a recheck at or after the limit must have brought no change.
    // Without a deadline the limit is 300 s after the change; a recheck at 290 s does not count,
    // so another is asked for at 320 s, and only after that is the answer stalled.
    if (pastLimit && lastRecheckAt && *lastRecheckAt >= limit)
        return AiReplyHealth::stalled;
    if (m_changedAt.msecsTo(now) < kRecheckAfterMs && !pastLimit)
        return AiReplyHealth::working;
    // Rechecks are spaced at least 30 s apart, also past the limit.
    if (!lastRecheckAt || lastRecheckAt->msecsTo(now) >= kRecheckAfterMs)
        return AiReplyHealth::recheck;
    return AiReplyHealth::working;
}

} // namespace zel
