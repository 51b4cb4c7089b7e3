/*
 * Builds the filter chips of the home lists as plain values, along with the query that finds a
 * list's streams. A chip carries its selection as a JSON query, a reaction name, a starred flag, a
 * stream id or an action. Labels are stored as functions and looked up in the localisation passed
 * to label(), so a chip need not be rebuilt for another language.
 */
#include "screens/home/event_chip.h"

#include "app_localizations.h"
#include "models/zel_actor.h"

#include <QRegularExpression>

namespace zel {

namespace {
const QString kIconLive =
    QStringLiteral("packages/zelvaro_sdk/assets/icons/custom_icons__live.svg");
const QString kIconProfile =
    QStringLiteral("packages/zelvaro_sdk/assets/icons/communication__profile.svg");
const QString kIconTeam =
    QStringLiteral("packages/zelvaro_sdk/assets/icons/custom_icons__team.svg");
const QString kIconSettings =
    QStringLiteral("packages/zelvaro_sdk/assets/icons/general__settings.svg");

using LabelOf = std::function<std::optional<QString>(const AppLocalizations &)>;

// The getter is a template argument, so the lambda captures nothing. It fits getters that take no
// arguments and return a QString.
template <QString (AppLocalizations::*Key)() const> LabelOf labelKey()
{
    return [](const AppLocalizations &l10n) -> std::optional<QString> { return (l10n.*Key)(); };
}

// Sets only what the fixed chips share; the callers add the icon, flag or reaction name
// afterwards.
EventChip fixedChip(const char *name, LabelOf label, std::optional<Json> filter)
{
    EventChip chip;
    chip.name = QString::fromLatin1(name);
    chip.labelOf = std::move(label);
    chip.filter = std::move(filter);
    return chip;
}
} // namespace

QString EventChip::label(const AppLocalizations &l10n) const
{
    if (labelOf) {
        if (std::optional<QString> text = labelOf(l10n))
            return *text;
    }
    return name;
}

QString EventChip::key() const
{
    // The prefixes keep a stream titled "Live" apart from the fixed "Live" chip. An empty stream
    // id falls back to the name.
    if (streamId && !streamId->isEmpty())
        return QStringLiteral("stream:") + *streamId;
    return QStringLiteral("name:") + name;
}

QString EventChip::filterId() const
{
    // Tested first, as this chip has no name to build an id from.
    if (manageStreams)
        return QStringLiteral("manage_streams");
    if (streamId)
        return QStringLiteral("stream");
    // Each blank is replaced on its own: "To Sign" gives "to_sign", and two blanks in a row give
    // two underscores.
    static const QRegularExpression blank(QStringLiteral("\\s"));
    return name.toLower().replace(blank, QStringLiteral("_"));
}

QList<EventChip> homeEventsChips()
{
    // Excludes the very chat types that homeChatsChips asks for, so the two "All" chips mirror
    // each other. A type added to one belongs in the other too.
    EventChip all = fixedChip("All", labelKey<&AppLocalizations::homeFilterAll>(),
                              Json{{"chatType", {{"$nin", {"p2p", "group"}}}}});
    all.all = true;
    EventChip live = fixedChip(
        "Live", labelKey<&AppLocalizations::homeFilterLive>(),
        Json{{"$or", Json::array({{{"isActiveMeeting", true}}, {{"isPersistentMeeting", true}}})}});
    live.icon = kIconLive;
    EventChip meetings = fixedChip("Meetings", labelKey<&AppLocalizations::homeFilterMeetings>(),
                                   Json{{"scheduleMeeting", true}});
    EventChip toSign =
        fixedChip("To Sign", labelKey<&AppLocalizations::homeFilterToSign>(), std::nullopt);
    // This chip and "To Do" select by reaction name and carry no query.
    toSign.reactionName = QStringLiteral("sign");
    EventChip toDo =
        fixedChip("To Do", labelKey<&AppLocalizations::homeFilterToDo>(), std::nullopt);
    toDo.reactionName = QStringLiteral("execute");
    EventChip starred =
        fixedChip("Starred", labelKey<&AppLocalizations::homeFilterStarred>(), std::nullopt);
    starred.starred = true;
    return {all, live, meetings, toSign, toDo, starred};
}

QList<EventChip> homeChatsChips()
{
    EventChip all = fixedChip("All", labelKey<&AppLocalizations::homeFilterAll>(),
                              Json{{"chatType", {{"$in", {"p2p", "group"}}}}});
    all.all = true;
    EventChip direct = fixedChip("Direct", labelKey<&AppLocalizations::homeFilterDirect>(),
                                 Json{{"chatType", "p2p"}});
    direct.icon = kIconProfile;
    EventChip groups = fixedChip("Groups", labelKey<&AppLocalizations::homeFilterGroups>(),
                                 Json{{"chatType", "group"}});
    groups.icon = kIconTeam;
    return {all, direct, groups};
}

QList<EventChip> homeChipsFor(SmartListType type)
{
    // Any type other than chats gets the event chips.
    return type == SmartListType::chats ? homeChatsChips() : homeEventsChips();
}

// Without a label function, label() returns the stream's title as it stands.
EventChip homeStreamChip(const ZelActor &stream)
{
    EventChip chip;
    chip.name = stream.title();
    chip.streamId = stream.id;
    chip.color = stream.color;
    return chip;
}

// It has neither a name nor a label function, so label() is empty and the icon is all there is to
// show.
EventChip homeManageStreamsChip(std::function<void()> action)
{
    EventChip chip;
    chip.icon = kIconSettings;
    chip.action = std::move(action);
    chip.manageStreams = true;
    return chip;
}

Json homeStreamsQuery(SmartListType type)
{
    // The type is matched in two shapes, as a plain string or as an object with a "value".
    if (type == SmartListType::chats)
        return Json{
            {"$or", Json::array({{{"type", "chats"}},
                                 {{"type", {{"$in", Json::array({{{"value", "chats"}}})}}}}})}};
    // Streams without any type count as event streams, so the events query has a third branch that
    // the chats query lacks.
    return Json{{"$or", Json::array({{{"type", "events"}},
                                     {{"type", {{"$in", Json::array({{{"value", "events"}}})}}}},
                                     {{"type", {{"$exists", false}}}}})}};
}

} // namespace zel
