/*
 * Turns actions on the event screens into catalogue events and hands each to the shared
 * ZelAnalytics instance. Reaction types, outcomes and tab indexes are first mapped to fixed
 * strings, and a tab index without a name is dropped before anything is tracked.
 */
#include "screens/event/event_telemetry.h"

#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"

namespace zel {

QString eventReactionOutcomeName(EventReactionOutcome outcome)
{
    switch (outcome) {
    case EventReactionOutcome::requested:
        return QStringLiteral("requested");
    case EventReactionOutcome::succeeded:
        return QStringLiteral("succeeded");
    case EventReactionOutcome::failed:
        return QStringLiteral("failed");
    }
    // Reached only by a value outside the three enumerators, which then counts as a failure.
    return QStringLiteral("failed");
}

std::optional<QString> EventTelemetry::tabName(int index)
{
    // The order must match the labels in EventTabs, which passes its strip index on to tab(): 2
    // gives "meeting", while -1 and 4 give nullopt.
    static const char *const kNames[] = {"details", "chat", "meeting", "people"};
    if (index < 0 || index >= int(std::size(kNames)))
        return std::nullopt;
    return QString::fromLatin1(kNames[index]);
}

void EventTelemetry::tab(int index)
{
    const auto name = tabName(index);
    if (!name)
        return;
    ZelAnalytics::instance().track(ZelEvents::screenTabSelected(QStringLiteral("event"), *name));
}

void EventTelemetry::reaction(ReactionType type, EventReactionOutcome outcome)
{
    ZelAnalytics::instance().track(
        ZelEvents::eventReaction(reactionTypeName(type), eventReactionOutcomeName(outcome)));
}

void EventTelemetry::control(const QString &control, const QString &screen,
                             const std::optional<QString> &state)
{
    ZelAnalytics::instance().track(ZelEvents::uiControl(screen, control, state));
}

void EventTelemetry::createValidationFailed()
{
    ZelAnalytics::instance().track(
        ZelEvents::uiErrorState(QStringLiteral("event_create"), QStringLiteral("validation")));
}

} // namespace zel
