#pragma once

#include "models/json_read.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace zel {

// One reasoning step of an AI answer as the server shows it while writing.
struct AiStep
{
    QString id;
    QString text; // never empty
    QString subtitle;
    qint64 count = 1; // at least 1

    // Nothing unless the value is an object with a non-empty "text".
    static std::optional<AiStep> fromJson(const Json &value);
    bool operator==(const AiStep &) const = default;
};

// The state of the AI turn that writes an answer, read from the answer's
// "treeInfo". Times are on the server's clock; only their difference is used.
struct AiReply
{
    bool inProgress = false;
    QList<AiStep> steps;
    bool canceled = false;
    std::optional<qint64> deadlineAt; // ms, server clock
    std::optional<qint64> writtenAt;  // ms, server clock

    // From a reaction's whole JSON; nothing when it carries no AI state.
    static std::optional<AiReply> fromReactionJson(const Json &reaction);
    // From the "treeInfo" object itself (what a reaction record keeps).
    static std::optional<AiReply> fromTreeInfo(const Json &treeInfo);

    // The farthest a deadline can lie from the last write, either way: a week.
    static constexpr qint64 kLongestDeadlineMs = 7LL * 24 * 60 * 60 * 1000;

    // The time the server gave the turn after its last write, when both are
    // known and no more than a week apart.
    std::optional<std::chrono::milliseconds> deadlineIn() const;
    bool operator==(const AiReply &) const = default;
};

} // namespace zel
