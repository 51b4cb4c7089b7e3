#pragma once

#include <QString>

namespace zel {

class Clock;
class ZelActor;

// The info panel of the event screen. For now only its date line, which the
// actor list row also shows; the panel's views come with the event screen.
class EventInfoPanel
{
public:
    EventInfoPanel() = delete;

    // The event's period: the start day ("MMMEd", with the year when not this
    // year), " · ", the start time ("Hm"), then " – " and the end time on the
    // same day, or the end day ("MMMd") and time on another day; only the
    // start when the end is not after it. Without dates the creation time as
    // ZelActor::dateString gives it; empty when there is none.
    static QString dateLine(const ZelActor &actor, const Clock &clock);
    static QString dateLine(const ZelActor &actor);
};

} // namespace zel
