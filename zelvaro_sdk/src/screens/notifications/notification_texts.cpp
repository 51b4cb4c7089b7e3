/*
 * Turns one notification entry into the display strings and avatar of a row. The functions hold no
 * mutable state and can be called in any order; those that depend on the present moment take it as
 * an argument, so rows given the same "now" agree with each other. Fixed phrases come from the
 * catalogue passed in, while dates and clock times come from locale skeletons. The relative time
 * falls back to the clock time.
 */
#include "screens/notifications/notification_texts.h"

#include "app_localizations.h"
#include "core/text/bb_code.h"
#include "widgets/actor_row/zel_date_skeletons.h"
#include "zel_bidi.h"

#include <QRegularExpression>

namespace zel {

QString notificationClock(const QDateTime &time)
{
    QString text = ZelDateSkeletons::format(QStringLiteral("jm"), time);
    text.replace(QChar(0x202F), QLatin1Char(' '));
    return text;
}

// Compares calendar dates in local time, not elapsed hours: 23:59 seen at 00:01 is already
// "Yesterday", two minutes later.
QString notificationDayLabel(const QDateTime &time, const QDateTime &now,
                             const AppLocalizations &l10n)
{
    const QDate day = time.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    const qint64 days = day.daysTo(today);
    // Zero is the same day and a negative count is a future date; both take this branch.
    if (days < 1)
        return l10n.notificationsToday();
    if (days == 1)
        return l10n.notificationsYesterday();
    // The year is compared, not the distance: 31 December seen on 2 January is two days old and
    // still gets its year.
    const QString skeleton =
        day.year() == today.year() ? QStringLiteral("MMMMd") : QStringLiteral("yMMMMd");
    QString text = ZelDateSkeletons::format(skeleton, time);
    text.replace(QChar(0x202F), QLatin1Char(' '));
    return text;
}

QString notificationTime(const QDateTime &time, const QDateTime &now, const AppLocalizations &l10n)
{
    // Negative when the time lies ahead of now; such an entry skips the relative texts and shows
    // its clock time.
    const qint64 age = time.secsTo(now);
    if (age >= 0) {
        if (age < 60)
            return l10n.notificationsJustNow();
        // Whole minutes, rounded down: 60 s gives 1, 3599 s gives 59, and 3600 s falls through to
        // the clock time.
        if (age < 3600)
            return zelLocaleDigits(l10n.notificationsMinutesAgo(int(age / 60)));
    }
    return notificationClock(time);
}

QString notificationExcerpt(const QString &description)
{
    if (description.isEmpty())
        return {};
    // Matches an opening bracket with an optional slash and letters at the very end, so "see
    // [/quo" becomes "see ". It has to go before the markup conversion, which would otherwise meet
    // half a tag.
    static const QRegularExpression unfinished(QStringLiteral("\\[/?[a-zA-Z]*$"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString text = description;
    text.remove(unfinished);
    text = bbCodeToPreview(text);
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    // Line breaks and runs of blanks become one blank, which keeps the excerpt on a single line.
    text.replace(spaces, QStringLiteral(" "));
    return text.trimmed();
}

// The first match wins, so the chat cases must stay above the plain ones: a "comment" with a chat
// type reads as writing, and only one without it reads as commenting on an actor. An unknown type
// ends in the general "updated" phrase.
QString notificationAction(const ZelNotificationEntry &entry, const AppLocalizations &l10n)
{
    const QString &type = entry.type;
    const bool p2p = entry.chatType == QLatin1String("p2p");
    // Also true for "p2p", which is why each p2p test comes before its chat test.
    const bool chat = !entry.chatType.isEmpty();
    const bool invite = type == QLatin1String("newEvent") || type == QLatin1String("newAccess");
    if (type == QLatin1String("comment") && p2p)
        return l10n.notificationsActionWroteToYou();
    if (type == QLatin1String("comment") && chat)
        return l10n.notificationsActionWroteIn();
    if (invite && p2p)
        return l10n.notificationsActionStartedChat();
    if (invite && chat)
        return l10n.notificationsActionAddedToChat();
    if (type == QLatin1String("newEvent"))
        return l10n.notificationsActionInvitedToEvent();
    if (type == QLatin1String("newActor"))
        return l10n.notificationsActionInvitedToActor();
    if (type == QLatin1String("newAccess"))
        return l10n.notificationsActionGaveAccess();
    if (type == QLatin1String("newMeeting"))
        return l10n.notificationsActionJoinedMeeting();
    if (type == QLatin1String("accessChangedOnOwnedActor"))
        return l10n.notificationsActionChangedAccess();
    if (type == QLatin1String("comment"))
        return l10n.notificationsActionCommentedOn();
    if (type == QLatin1String("reject"))
        return l10n.notificationsActionRejected();
    if (type == QLatin1String("sign"))
        return l10n.notificationsActionSigned();
    if (type == QLatin1String("ds"))
        return l10n.notificationsActionESigned();
    if (type == QLatin1String("done"))
        return l10n.notificationsActionExecuted();
    if (type == QLatin1String("rating"))
        return l10n.notificationsActionRated();
    if (type == QLatin1String("freeze"))
        return l10n.notificationsActionFroze();
    return l10n.notificationsActionUpdated();
}

bool notificationShowsTitle(const ZelNotificationEntry &entry)
{
    return !entry.title.isEmpty() && entry.chatType != QLatin1String("p2p");
}

QString notificationAvatarLetter(const QString &name)
{
    const QStringList words =
        name.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // A name that is empty or only blanks leaves no words. Past this check the first word has at
    // least one character, so reading its index 0 is valid.
    if (words.isEmpty())
        return QStringLiteral("?");
    const QString &first = words.first();
    // A letter outside the basic plane keeps both halves.
    const int length = first.at(0).isHighSurrogate() && first.size() > 1 ? 2 : 1;
    return first.left(length).toUpper();
}

// The same name gets the same colour on every run, since only its characters count: "Al" is 65 +
// 108 = 173, and 173 % 10 picks index 3. An empty name sums to 0 and takes the first colour.
QColor notificationAvatarColor(const QString &name)
{
    static const QRgb palette[10] = {0xFF875BF7, 0xFF2970FF, 0xFF36BFFA, 0xFF17B26A, 0xFF66C61C,
                                     0xFFFAC515, 0xFFF38744, 0xFFF04438, 0xFFF63D68, 0xFF667085};
    quint64 sum = 0;
    for (const QChar c : name)
        sum += c.unicode();
    return QColor::fromRgba(palette[sum % 10]);
}

} // namespace zel
