#pragma once

#include "models/zel_notification_entry.h"

#include <QColor>
#include <QDateTime>
#include <QString>

namespace zel {

class AppLocalizations;

// The texts of one notification row, from the entry, the build's "now" and the
// catalogue. Times are local; clock times use the locale's "jm" with a plain
// blank where ICU puts a narrow no-break space.

// "Today" (also for a future date), "Yesterday", else the date with the month
// name ("MMMMd"; "yMMMMd" in another year).
QString notificationDayLabel(const QDateTime &time, const QDateTime &now,
                             const AppLocalizations &l10n);
// "Just now", "{n}m ago" below an hour, else the clock time.
QString notificationTime(const QDateTime &time, const QDateTime &now, const AppLocalizations &l10n);
// One plain line from a description in markup, without an unfinished tag at its end.
QString notificationExcerpt(const QString &description);
// The verb phrase after the owner's name.
QString notificationAction(const ZelNotificationEntry &entry, const AppLocalizations &l10n);
// Whether a row names the actor: a title, and not a one-to-one chat.
bool notificationShowsTitle(const ZelNotificationEntry &entry);
// The clock time of a local time in the locale's "jm".
QString notificationClock(const QDateTime &time);

// The avatar of a name: the first letter of its first word in upper case ("?"
// without a word) and one of ten colours by the sum of its UTF-16 units.
QString notificationAvatarLetter(const QString &name);
QColor notificationAvatarColor(const QString &name);

} // namespace zel
