#pragma once

#include "models/zel_reaction.h"

#include <QString>

#include <optional>

namespace zel {

// What became of a reaction the event screens sent.
enum class EventReactionOutcome { requested, succeeded, failed };
QString eventReactionOutcomeName(EventReactionOutcome outcome);

// The one analytics entry of the event screens, the event editor and the
// linked actors. It only shapes catalogue events and hands them on; it keeps
// no state.
class EventTelemetry
{
public:
    EventTelemetry() = delete;

    // The analytics names of the event screen's tabs, by index.
    static std::optional<QString> tabName(int index);

    // A tab of the event screen was selected; indexes outside 0 to 3 report nothing.
    static void tab(int index);
    static void reaction(ReactionType type, EventReactionOutcome outcome);
    // A control was tapped; "state" is sent only when given.
    static void control(const QString &control, const QString &screen = QStringLiteral("event"),
                        const std::optional<QString> &state = std::nullopt);
    // The event editor refused to save because of its checks.
    static void createValidationFailed();
};

} // namespace zel
