/*
 * Reads a user's state on an actor and answers two questions from it: whether the user may act
 * now, and whether the actor is muted. ExecutionState joins a switch, an optional stage and a set
 * of user ids, which restrict acts only while the switch is on. A mute is a start time plus a
 * length, compared with a clock the caller may supply.
 */
#include "models/actor_parts.h"

#include "utils/clock.h"
#include "utils/span_end.h"

namespace zel {

namespace {
bool isOne(const Json &json, const char *key)
{
    const Json *v = jr::find(json, key);
    // The values true and "1" do not count, since neither is a JSON number.
    return v != nullptr && v->is_number() && *v == 1;
}
} // namespace

ReactionsStats ReactionsStats::fromJson(const Json &json)
{
    ReactionsStats s;
    s.view = isOne(json, "view");
    s.done = isOne(json, "done");
    s.sign = isOne(json, "sign");
    s.reject = isOne(json, "reject");
    return s;
}

ReactionsStats ReactionsStats::copyWith(const Changes &changes) const
{
    // Starts from a blank value, not from *this, so a flag added to the struct must be added here
    // too or copies would reset it.
    ReactionsStats s;
    s.view = changes.view.value_or(view);
    s.done = changes.done.value_or(done);
    s.sign = changes.sign.value_or(sign);
    s.reject = changes.reject.value_or(reject);
    return s;
}

ExecutionState ExecutionState::fromJson(const Json &value)
{
    ExecutionState s;
    if (!value.is_object())
        return s;
    s.enabled = jr::trueFlag(value, "enabled");
    // A missing stage stays unset, which allows() takes as no restriction by stage.
    if (const Json *stage = jr::find(value, "activeStage"); !jr::isMissing(stage))
        s.activeStage = jr::textOf(*stage);
    if (const Json *ids = jr::find(value, "canActNow"); ids != nullptr && ids->is_array()) {
        for (const Json &id : *ids) {
            // An id that does not parse is skipped without failing the rest, and duplicates
            // collapse in the set.
            if (const auto n = jr::parseDecimal(jr::textOf(id)))
                s.canActNow.insert(*n);
        }
    }
    return s;
}

bool ExecutionState::allows(ReactionType type, qint64 userId) const
{
    if (!enabled)
        return true;
    // The workflow calls the done reaction "execute". With activeStage "execute" and canActNow
    // {7}, done is allowed for user 7 and refused for user 8.
    const QString action =
        type == ReactionType::done ? QStringLiteral("execute") : reactionTypeName(type);
    if (activeStage && *activeStage != action)
        return false;
    // An empty set refuses everyone while the workflow is enabled.
    return canActNow.contains(userId);
}

ZelNotifSettings ZelNotifSettings::fromJson(const Json &json)
{
    static constexpr const char *model = "ZelNotifSettings";
    ZelNotifSettings s;
    s.snooze = jr::strictInt(json, "snooze", 0, model);
    s.createdAt = jr::strictInt(json, "createdAt", 0, model);
    return s;
}

Json ZelNotifSettings::toJson() const
{
    return Json{{"snooze", snooze}, {"createdAt", createdAt}};
}

ZelNotifSettings ZelNotifSettings::create(qint64 snoozeMinutes, const Clock &clock)
{
    return {snoozeMinutes, clock.now().toSecsSinceEpoch()};
}

ZelNotifSettings ZelNotifSettings::create(qint64 snoozeMinutes)
{
    return create(snoozeMinutes, Clock::system());
}

bool ZelNotifSettings::isMuted(const Clock &clock) const
{
    // A default-constructed value has snooze 0 and so counts as muted.
    if (snooze <= 0)
        return true;
    // A length past the end of time is a mute without end.
    const std::optional<qint64> end = spanEndSeconds(createdAt, snooze);
    // The end itself is outside the mute: with an end of 1300 it holds at 1299 and is over at
    // 1300.
    return !end || clock.now().toSecsSinceEpoch() < *end;
}

bool ZelNotifSettings::isMuted() const
{
    return isMuted(Clock::system());
}

} // namespace zel
