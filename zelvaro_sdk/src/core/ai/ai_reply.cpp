/*
 * Turns the server's "treeInfo" JSON into an AiReply and works out how long the turn has left. A
 * reaction is narrowed to its "treeInfo", which is read piece by piece, with each reasoning step
 * going through AiStep::fromJson. Missing or mistyped parts fall back to defaults instead of
 * failing the whole reply. The two server times are kept raw, and deadlineIn() later reduces them
 * to a difference.
 */
#include "core/ai/ai_reply.h"

#include "models/zel_reaction.h"

#include <cmath>
#include <limits>

namespace zel {

namespace {

// The integer part of a JSON number; nothing for other values and for numbers
// that do not fit into 64 bits.
std::optional<qint64> integerPart(const Json *value)
{
    if (value == nullptr || !value->is_number())
        return std::nullopt;
    if (value->is_number_integer()) {
        // The JSON library also counts unsigned values as integers, so one above the signed
        // maximum must be refused here; get<qint64>() would wrap it to a negative number.
        if (value->is_number_unsigned() &&
            value->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return value->get<qint64>();
    }
    // Fractions are cut toward zero, so 1.9 gives 1 and -1.9 gives -1.
    const double d = std::trunc(value->get<double>());
    // 2^63 is exactly representable; anything at or past it would overflow.
    if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
        return std::nullopt;
    return qint64(d);
}

const Json *objectAt(const Json &holder, const char *key)
{
    const Json *v = jr::find(holder, key);
    return v != nullptr && v->is_object() ? v : nullptr;
}

} // namespace

std::optional<AiStep> AiStep::fromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    AiStep step;
    step.text = jr::textForm(value, "text");
    if (step.text.isEmpty())
        return std::nullopt;
    step.id = jr::textForm(value, "id");
    step.subtitle = jr::textForm(value, "subtitle");
    const std::optional<qint64> count = integerPart(jr::find(value, "count"));
    // A missing, non-numeric, zero or negative count becomes 1, and so does 0.5, which is cut to 0
    // first; 2.7 gives 2.
    step.count = count && *count >= 1 ? *count : 1;
    return step;
}

std::optional<AiReply> AiReply::fromReactionJson(const Json &reaction)
{
    const Json *tree = objectAt(reaction, "treeInfo");
    if (tree == nullptr)
        return std::nullopt;
    return fromTreeInfo(*tree);
}

std::optional<AiReply> AiReply::fromTreeInfo(const Json &treeInfo)
{
    if (!ZelReaction::carriesAiState(treeInfo))
        return std::nullopt;
    // Both parts are optional: without "reasoning" the reply has no steps and is not in progress,
    // and without "aiTurn" it has no times and is not canceled.
    const Json *reasoning = objectAt(treeInfo, "reasoning");
    const Json *extra = objectAt(treeInfo, "extra");
    const Json *turn = extra ? objectAt(*extra, "aiTurn") : nullptr;
    AiReply reply;
    if (reasoning != nullptr) {
        if (const Json *thoughts = jr::find(*reasoning, "thoughts");
            thoughts != nullptr && thoughts->is_array()) {
            for (const Json &item : *thoughts) {
                // An item without usable text is dropped and the others keep their order.
                if (auto step = AiStep::fromJson(item))
                    reply.steps.append(std::move(*step));
            }
        }
        reply.inProgress = jr::trueFlag(*reasoning, "inProgress");
    }
    if (turn != nullptr) {
        const Json *status = jr::find(*turn, "status");
        reply.canceled = status != nullptr && status->is_string() && *status == "canceled";
        reply.deadlineAt = integerPart(jr::find(*turn, "deadlineAt"));
        reply.writtenAt = integerPart(jr::find(*turn, "writtenAt"));
    }
    return reply;
}

// With writtenAt 1000 and deadlineAt 61000 the result is 60000 ms. A deadline before the last
// write gives a negative span, which is kept.
std::optional<std::chrono::milliseconds> AiReply::deadlineIn() const
{
    if (!deadlineAt || !writtenAt)
        return std::nullopt;
    // Server times far apart (or far enough to overflow) are no deadline a
    // turn can have: the reply is watched as one without a deadline.
    qint64 span = 0;
    if (__builtin_sub_overflow(*deadlineAt, *writtenAt, &span) || span > kLongestDeadlineMs ||
        span < -kLongestDeadlineMs)
        return std::nullopt;
    return std::chrono::milliseconds(span);
}

} // namespace zel
