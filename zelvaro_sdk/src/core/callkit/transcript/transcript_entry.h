#pragma once

#include "core/callkit/room/room_types.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace zel {

// One line of a call transcript: a live caption, a stored transcription line
// or a chat comment. An immutable value; `copyWith` makes the revised line.
struct TranscriptEntry
{
    QString id;
    qint64 userId = -1;
    qint64 saId = -1;
    QString speaker;
    QString text;
    QDateTime time;
    bool partial = false;
    std::optional<QString> segmentId;
    std::optional<QString> reactionId;
    int stable = 0;
    bool isComment = false;
    // `time` in milliseconds since the epoch, kept with it: the store's walks
    // compare times many thousand times per change.
    qint64 timeMs = 0;

    static TranscriptEntry make(QString id, qint64 userId, qint64 saId, QString speaker,
                                QString text, QDateTime time, bool partial,
                                std::optional<QString> segmentId, std::optional<QString> reactionId,
                                int stable, bool isComment);

    // Same id, user, time, segment and comment flag; `partial` and `text`
    // replaced; the optional values replaced when given; `stable` the given
    // value, else 0 for a partial line and the text's length for a final one.
    TranscriptEntry copyWith(bool partial, QString text,
                             std::optional<QString> reactionId = std::nullopt,
                             std::optional<qint64> saId = std::nullopt,
                             std::optional<QString> speaker = std::nullopt,
                             std::optional<int> stable = std::nullopt) const;

    bool operator==(const TranscriptEntry &other) const = default;
};

// One caption read from one text stream of the caption topic.
struct CaptionSegment
{
    QString segmentId;
    QString text;
    bool isFinal = false;
    qint64 userId = -1;
    QString speaker;

    // The display name of a user id, when the room knows one.
    using NameLookup = std::function<std::optional<QString>(qint64 userId)>;
    // None without a segment id or with a blank text.
    static std::optional<CaptionSegment> fromAttributes(const RoomAttributes &attributes,
                                                        const QString &text,
                                                        const NameLookup &nameOf = {});
};

} // namespace zel
