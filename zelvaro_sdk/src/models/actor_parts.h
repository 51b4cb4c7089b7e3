#pragma once

#include "models/json_read.h"
#include "models/zel_reaction.h"

#include <QSet>
#include <QString>

#include <optional>

namespace zel {

class Clock;

// One user's acts on an actor.
struct ReactionsStats
{
    bool view = false;
    bool done = false;
    bool sign = false;
    bool reject = false;

    struct Changes
    {
        std::optional<bool> done;
        std::optional<bool> reject;
        std::optional<bool> sign;
        std::optional<bool> view;
    };

    // A flag is set only by the number 1.
    static ReactionsStats fromJson(const Json &json);
    ReactionsStats copyWith(const Changes &changes) const;
    bool operator==(const ReactionsStats &) const = default;
};

// The stage of an actor's sign-off workflow.
struct ExecutionState
{
    bool enabled = false;
    std::optional<QString> activeStage;
    QSet<qint64> canActNow;

    // Any value; a value that is not an object gives the disabled state.
    static ExecutionState fromJson(const Json &value);
    bool allows(ReactionType type, qint64 userId) const;
    bool operator==(const ExecutionState &) const = default;
};

// The signed-in user's mute of one actor.
struct ZelNotifSettings
{
    qint64 snooze = 0;    // minutes; 0 or less: until removed
    qint64 createdAt = 0; // seconds since the Unix epoch

    static ZelNotifSettings fromJson(const Json &json);
    Json toJson() const;
    static ZelNotifSettings create(qint64 snoozeMinutes, const Clock &clock);
    static ZelNotifSettings create(qint64 snoozeMinutes);
    bool isMuted(const Clock &clock) const;
    bool isMuted() const;
    bool operator==(const ZelNotifSettings &) const = default;
};

// The acts a user may perform on an actor now.
struct AvailableActions
{
    bool done = false;
    bool reject = false;
    bool sign = false;
    bool operator==(const AvailableActions &) const = default;
};

} // namespace zel
