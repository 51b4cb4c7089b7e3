#pragma once

#include "models/json_read.h"

#include <QList>
#include <QString>

#include <optional>

namespace zel {

// The reactions a participant can send in a call, in the picker's order.
enum class EmojiType { thumbsUp, clap, heart, laugh, wow, raiseHand };
QString emojiTypeCharacter(EmojiType type);
const QList<EmojiType> &allEmojiTypes();

// One reaction a call participant published.
struct ParticipantMetadataReactionItem
{
    QString id; // emoji + "-" + milliseconds since the Unix epoch
    QString emoji;
    QString type;
    qint64 timestamp = 0; // milliseconds since the Unix epoch

    // Throws ModelTypeError without an integer "timestamp" or with non-text texts.
    static ParticipantMetadataReactionItem fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const ParticipantMetadataReactionItem &) const = default;
};

struct ParticipantMetadataReactions
{
    bool raisedHand = false;
    QList<ParticipantMetadataReactionItem> globalReactions;
    QList<ParticipantMetadataReactionItem> targetedReactions;

    static ParticipantMetadataReactions fromJson(const Json &json);
    Json toJson() const;

    std::optional<ParticipantMetadataReactionItem> getGlobalReaction() const;
    // Appends a reaction stamped with nowMs and returns it.
    ParticipantMetadataReactionItem addGlobalReaction(const QString &emoji, qint64 nowMs);
    ParticipantMetadataReactionItem addGlobalReaction(const QString &emoji);
    void delGlobalReaction(const QString &itemId);
    bool operator==(const ParticipantMetadataReactions &) const = default;
};

// What a call participant publishes about itself.
struct ParticipantMetadata
{
    ParticipantMetadataReactions reactions;

    static ParticipantMetadata fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const ParticipantMetadata &) const = default;
};

} // namespace zel
