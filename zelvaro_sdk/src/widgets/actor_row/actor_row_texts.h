#pragma once

#include <QDateTime>
#include <QString>

namespace zel {

class AppLocalizations;
class ZelActor;

// The texts of an actor's list row, apart from the view: the time column, the
// subtitle and the one label screen readers get for the whole row.
class ActorRowTexts
{
public:
    ActorRowTexts() = delete;

    // Seconds of the last reaction's creation, else of the actor's; 0: no time.
    static qint64 lastActivitySeconds(const ZelActor &actor);

    // The time column for a local time t seen at now: the same calendar day
    // "Hm", 1 to 6 calendar days before "E", otherwise "MMMd" in now's year
    // and "yMd" in another. Days are counted by date, so a day with a
    // daylight-saving change is one day like any other.
    static QString timeText(const QDateTime &time, const QDateTime &now);
    static int calendarDaysBetween(const QDateTime &time, const QDateTime &now);

    struct Subtitle
    {
        QString prefix; // the last author of a group chat
        QString text;
        bool isEmpty() const { return prefix.isEmpty() && text.isEmpty(); }
        // prefix + ": " + text, or whichever of the two is not empty.
        QString preview() const;
    };
    static Subtitle subtitle(const ZelActor &actor, const AppLocalizations &texts);

    // The title, or "(Untitled)".
    static QString title(const ZelActor &actor, const AppLocalizations &texts);

    // Title, starred, unread, time ("today" when on now's date), muted, live
    // meeting, participants of an event, subtitle: the parts that apply, joined by ", ".
    static QString semanticsLabel(const ZelActor &actor, const AppLocalizations &texts,
                                  const QDateTime &now);
};

} // namespace zel
