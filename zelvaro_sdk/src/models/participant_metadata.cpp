/*
 * Converts the reactions a call participant publishes to and from JSON and edits the list of
 * global ones. Reading descends from the metadata to its reactions and on to each item, and a
 * malformed item throws ModelTypeError through all levels, so no partly read record is returned.
 * Writing mirrors that path and puts out every key, including those that were absent on reading.
 */
#include "models/participant_metadata.h"

#include "utils/clock.h"

namespace zel {

QString emojiTypeCharacter(EmojiType type)
{
    switch (type) {
    case EmojiType::thumbsUp:
        return QStringLiteral("\U0001F44D");
    case EmojiType::clap:
        return QStringLiteral("\U0001F44F");
    case EmojiType::heart:
        // The second code point is a variation selector that asks for the coloured emoji form of
        // the heart.
        return QStringLiteral("\u2764\uFE0F");
    case EmojiType::laugh:
        return QStringLiteral("\U0001F602");
    case EmojiType::wow:
        return QStringLiteral("\U0001F62E");
    case EmojiType::raiseHand:
        // Shares the return after the switch, which also gives a value outside the enum a result.
        break;
    }
    return QStringLiteral("\u270B");
}

const QList<EmojiType> &allEmojiTypes()
{
    static const QList<EmojiType> all{EmojiType::thumbsUp, EmojiType::clap, EmojiType::heart,
                                      EmojiType::laugh,    EmojiType::wow,  EmojiType::raiseHand};
    return all;
}

namespace {
constexpr const char *kItem = "ParticipantMetadataReactionItem";
constexpr const char *kReactions = "ParticipantMetadataReactions";

// An absent or null list reads as empty, but a single entry that is no object fails the whole
// list, with the error naming the list's key.
QList<ParticipantMetadataReactionItem> itemsOf(const Json &json, const char *key)
{
    QList<ParticipantMetadataReactionItem> items;
    const Json *list = jr::find(json, key);
    if (jr::isMissing(list))
        return items;
    if (!list->is_array())
        throw ModelTypeError(QString::fromLatin1(kReactions), QString::fromLatin1(key),
                             QStringLiteral("List"), jr::typeName(*list));
    for (const Json &item : *list) {
        if (!item.is_object())
            throw ModelTypeError(QString::fromLatin1(kReactions), QString::fromLatin1(key),
                                 QStringLiteral("Map"), jr::typeName(item));
        items.append(ParticipantMetadataReactionItem::fromJson(item));
    }
    return items;
}

Json itemsJson(const QList<ParticipantMetadataReactionItem> &items)
{
    // Starting from an array makes an empty list come out as [] and not as null.
    Json list = Json::array();
    for (const auto &item : items)
        list.push_back(item.toJson());
    return list;
}
} // namespace

ParticipantMetadataReactionItem ParticipantMetadataReactionItem::fromJson(const Json &json)
{
    ParticipantMetadataReactionItem i;
    i.id = jr::strictText(json, "id", {}, kItem);
    i.emoji = jr::strictText(json, "emoji", {}, kItem);
    i.type = jr::strictText(json, "type", {}, kItem);
    // The only required key: the three texts above default to empty, while a missing timestamp
    // throws.
    i.timestamp = jr::requiredInt(json, "timestamp", kItem);
    return i;
}

Json ParticipantMetadataReactionItem::toJson() const
{
    return Json{{"id", id.toStdString()},
                {"emoji", emoji.toStdString()},
                {"type", type.toStdString()},
                {"timestamp", timestamp}};
}

ParticipantMetadataReactions ParticipantMetadataReactions::fromJson(const Json &json)
{
    ParticipantMetadataReactions r;
    // Unlike the lists below, a wrong type does not throw here; it reads as a lowered hand.
    r.raisedHand = jr::trueFlag(json, "raisedHand");
    r.globalReactions = itemsOf(json, "globalReactions");
    r.targetedReactions = itemsOf(json, "targetedReactions");
    return r;
}

Json ParticipantMetadataReactions::toJson() const
{
    return Json{{"raisedHand", raisedHand},
                {"globalReactions", itemsJson(globalReactions)},
                {"targetedReactions", itemsJson(targetedReactions)}};
}

std::optional<ParticipantMetadataReactionItem>
ParticipantMetadataReactions::getGlobalReaction() const
{
    if (globalReactions.isEmpty())
        return std::nullopt;
    // New reactions are appended, so the last entry is the latest one added.
    return globalReactions.last();
}

// The id joins emoji and time, so a clap at 1700000000000 gets the clap character followed by
// "-1700000000000". The same emoji added twice within one millisecond yields equal ids. The
// returned copy carries the id that delGlobalReaction takes.
ParticipantMetadataReactionItem
ParticipantMetadataReactions::addGlobalReaction(const QString &emoji, qint64 nowMs)
{
    ParticipantMetadataReactionItem item;
    item.id = emoji + QLatin1Char('-') + QString::number(nowMs);
    item.emoji = emoji;
    item.type = emoji;
    item.timestamp = nowMs;
    globalReactions.append(item);
    return item;
}

ParticipantMetadataReactionItem
ParticipantMetadataReactions::addGlobalReaction(const QString &emoji)
{
    // Milliseconds, not seconds: the id and the timestamp both rest on this unit.
    return addGlobalReaction(emoji, Clock::system().now().toMSecsSinceEpoch());
}

void ParticipantMetadataReactions::delGlobalReaction(const QString &itemId)
{
    // Removes every item with this id; an unknown id leaves the list as it is.
    globalReactions.removeIf(
        [&](const ParticipantMetadataReactionItem &item) { return item.id == itemId; });
}

ParticipantMetadata ParticipantMetadata::fromJson(const Json &json)
{
    ParticipantMetadata m;
    // Without a "reactions" object the defaults stay: hand down, both lists empty.
    if (const Json *r = jr::strictObject(json, "reactions", "ParticipantMetadata"))
        m.reactions = ParticipantMetadataReactions::fromJson(*r);
    return m;
}

Json ParticipantMetadata::toJson() const
{
    return Json{{"reactions", reactions.toJson()}};
}

} // namespace zel
