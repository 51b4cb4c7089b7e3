/*
 * Works out how far a swiped row moves and where it settles. dragStart() derives the flags from
 * the current offset, dragUpdate() moves the offset and reports which flags changed, and dragEnd()
 * returns an outcome while leaving the offset for the caller to animate. Counts and width must be
 * set first, since both thresholds depend on them.
 */
#include "zel_swipe_model.h"

#include <algorithm>
#include <cmath>

namespace zel {

double ZelSwipeModel::revealWidth(int actions)
{
    return actions < 1 ? 0 : actions * kButtonWidth + (actions + 1) * kGap;
}

double ZelSwipeModel::fullThreshold(double width, double sideReveal)
{
    // Width 400 with one action gives max(240, 144) = 240; width 200 with three gives max(120,
    // 296), capped at 180.
    return std::min(std::max(0.6 * width, sideReveal + kFullSwipeExtra), 0.9 * width);
}

ZelSwipeModel::ZelSwipeModel(int leadingCount, int trailingCount)
    : m_leading(leadingCount)
    , m_trailing(trailingCount)
{}

void ZelSwipeModel::setCounts(int leadingCount, int trailingCount)
{
    m_leading = std::max(0, leadingCount);
    m_trailing = std::max(0, trailingCount);
}

double ZelSwipeModel::sideReveal(double offset) const
{
    return revealWidth(offset >= 0 ? m_leading : m_trailing);
}

double ZelSwipeModel::fullThresholdAt(double offset) const
{
    return fullThreshold(m_width, sideReveal(offset));
}

void ZelSwipeModel::dragStart()
{
    const double x = m_offset;
    m_revealed = x != 0 && std::abs(x) >= sideReveal(x);
    m_armed = x != 0 && std::abs(x) >= fullThresholdAt(x);
}

ZelSwipeModel::Feedback ZelSwipeModel::dragUpdate(double delta, int dir)
{
    Feedback feedback;
    double next = m_offset + delta * dir;
    // A side without actions cannot be uncovered.
    if ((next > 0 && m_leading == 0) || (next < 0 && m_trailing == 0))
        next = 0;
    // A width of 0 pins the offset to 0, so such a row cannot be dragged.
    next = std::clamp(next, -m_width, m_width);
    m_offset = next;

    const bool revealed = next != 0 && std::abs(next) >= sideReveal(next);
    if (revealed != m_revealed) {
        m_revealed = revealed;
        feedback.selectionClick = revealed;
    }
    const bool armed = next != 0 && std::abs(next) >= fullThresholdAt(next);
    if (armed != m_armed) {
        m_armed = armed;
        feedback.mediumImpact = true;
        feedback.armedChanged = true;
    }
    return feedback;
}

ZelSwipeModel::Outcome ZelSwipeModel::dragEnd(double velocity, int dir)
{
    Outcome outcome;
    const double x = m_offset;
    if (x == 0)
        return outcome;
    const bool leading = x > 0;
    const int sideCount = leading ? m_leading : m_trailing;
    // Checked before the velocity, so a fling back from beyond the threshold still counts as a
    // full swipe.
    if (std::abs(x) >= fullThresholdAt(x) && sideCount > 0) {
        clearFlags();
        outcome.kind = Release::fullSwipe;
        outcome.leadingSide = leading;
        return outcome;
    }
    const double sign = leading ? 1 : -1;
    // Positive means further open on either side and in either text direction: -800 with dir -1 on
    // the leading side gives 800, which opens.
    const double towardsOpening = velocity * dir * sign;
    bool open;
    if (towardsOpening > kFlingVelocity)
        open = true;
    else if (towardsOpening <= -kFlingVelocity)
        open = false;
    else
        open = std::abs(x) > sideReveal(x) / 2;
    outcome.leadingSide = leading;
    if (open) {
        outcome.kind = Release::open;
        outcome.target = sideReveal(x) * sign;
    } else {
        clearFlags();
        outcome.kind = Release::close;
    }
    return outcome;
}

void ZelSwipeModel::clearFlags()
{
    m_revealed = false;
    m_armed = false;
}

} // namespace zel
