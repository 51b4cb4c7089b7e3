#include "actor_row_texts.h"

#include "core/text/bb_code.h"
#include "models/zel_actor.h"
#include "utils/string_extensions.h"
#include "zel_date_skeletons.h"

#include "app_localizations.h"

#include <QStringList>

namespace zel {

namespace {
constexpr int kDescriptionCut = 2000;
constexpr int kPreviewCut = 200;
} // namespace

qint64 ActorRowTexts::lastActivitySeconds(const ZelActor &actor)
{
    return actor.lastReaction ? actor.lastReaction->createdAt : actor.createdAt;
}

int ActorRowTexts::calendarDaysBetween(const QDateTime &time, const QDateTime &now)
{
    return int(time.toLocalTime().date().daysTo(now.toLocalTime().date()));
}

QString ActorRowTexts::timeText(const QDateTime &time, const QDateTime &now)
{
    const int days = calendarDaysBetween(time, now);
    if (days == 0)
        return ZelDateSkeletons::format(QStringLiteral("Hm"), time);
    if (days >= 1 && days <= 6)
        return ZelDateSkeletons::format(QStringLiteral("E"), time);
    const bool sameYear = time.toLocalTime().date().year() == now.toLocalTime().date().year();
    return ZelDateSkeletons::format(sameYear ? QStringLiteral("MMMd") : QStringLiteral("yMd"),
                                    time);
}

QString ActorRowTexts::Subtitle::preview() const
{
    if (prefix.isEmpty())
        return text;
    if (text.isEmpty())
        return prefix;
    return prefix + QStringLiteral(": ") + text;
}

ActorRowTexts::Subtitle ActorRowTexts::subtitle(const ZelActor &actor,
                                                const AppLocalizations &texts)
{
    Subtitle out;
    if (!actor.isChat()) {
        if (!actor.description.isEmpty())
            out.text = truncate(bbCodeToPreview(truncate(actor.description, kDescriptionCut)),
                                kPreviewCut);
        return out;
    }
    const auto &last = actor.lastReaction;
    if (!last)
        return out;
    switch (last->type) {
    case ReactionType::comment:
        out.text = last->decriptionText();
        break;
    case ReactionType::view:
        out.text = texts.homeLastViewed();
        break;
    case ReactionType::rating:
        out.text = texts.homeLastRating();
        break;
    case ReactionType::done:
        out.text = texts.homeLastDone();
        break;
    case ReactionType::sign:
        out.text = texts.homeLastSigned();
        break;
    case ReactionType::reject:
        out.text = texts.homeLastRejected();
        break;
    default:
        break;
    }
    if (actor.isGroupChat())
        out.prefix = last->user.nick;
    return out;
}

QString ActorRowTexts::title(const ZelActor &actor, const AppLocalizations &texts)
{
    const QString t = actor.title();
    return t.isEmpty() ? texts.actorUntitled() : t;
}

QString ActorRowTexts::semanticsLabel(const ZelActor &actor, const AppLocalizations &texts,
                                      const QDateTime &now)
{
    QStringList parts{title(actor, texts)};
    if (actor.starred)
        parts << texts.homeRowStarred();
    if (actor.unreadReactions > 0)
        parts << texts.homeRowUnread(int(std::min<qint64>(actor.unreadReactions, INT_MAX)));
    if (const qint64 seconds = lastActivitySeconds(actor); seconds != 0) {
        const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
        const QString text = timeText(time, now);
        parts << (time.date() == now.toLocalTime().date() ? texts.homeRowToday(text) : text);
    }
    if (actor.isMuted())
        parts << texts.homeRowMuted();
    if (actor.isActiveMeeting())
        parts << texts.homeRowLive();
    if (!actor.isChat() && actor.access.size() > 1)
        parts << texts.homeRowParticipants(actor.countUsers());
    if (const QString preview = subtitle(actor, texts).preview(); !preview.isEmpty())
        parts << preview;
    return parts.join(QStringLiteral(", "));
}

} // namespace zel
