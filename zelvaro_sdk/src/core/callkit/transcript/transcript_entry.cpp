/*
 * Builds the values the transcript store works with. make fills a new entry, copyWith derives a
 * revised one and leaves the original untouched, and fromAttributes turns a text stream's
 * attributes into a caption segment or rejects it.
 */
#include "core/callkit/transcript/transcript_entry.h"

namespace zel {

TranscriptEntry TranscriptEntry::make(QString id, qint64 userId, qint64 saId, QString speaker,
                                      QString text, QDateTime time, bool partial,
                                      std::optional<QString> segmentId,
                                      std::optional<QString> reactionId, int stable, bool isComment)
{
    TranscriptEntry e;
    e.id = std::move(id);
    e.userId = userId;
    e.saId = saId;
    e.speaker = std::move(speaker);
    e.text = std::move(text);
    // Read before the next line moves the time away; make is what keeps the two fields in step.
    e.timeMs = time.toMSecsSinceEpoch();
    e.time = std::move(time);
    e.partial = partial;
    e.segmentId = std::move(segmentId);
    e.reactionId = std::move(reactionId);
    e.stable = stable;
    e.isComment = isComment;
    return e;
}

TranscriptEntry TranscriptEntry::copyWith(bool newPartial, QString newText,
                                          std::optional<QString> newReactionId,
                                          std::optional<qint64> newSaId,
                                          std::optional<QString> newSpeaker,
                                          std::optional<int> newStable) const
{
    TranscriptEntry e = *this;
    e.partial = newPartial;
    e.text = std::move(newText);
    if (newReactionId)
        e.reactionId = std::move(newReactionId);
    if (newSaId)
        e.saId = *newSaId;
    if (newSpeaker)
        e.speaker = std::move(*newSpeaker);
    // Measured on e.text because newText has been moved from. Without a given value, a partial
    // line gets 0 and a final "hello world" gets 11.
    e.stable = newStable ? *newStable : (newPartial ? 0 : int(e.text.size()));
    return e;
}

std::optional<CaptionSegment> CaptionSegment::fromAttributes(const RoomAttributes &attributes,
                                                             const QString &text,
                                                             const NameLookup &nameOf)
{
    const QString segmentId = attributes.value(QStringLiteral("lk.segment_id"));
    const QString trimmed = text.trimmed();
    // Without a segment id, later texts could not be matched to their entry.
    if (segmentId.isEmpty() || trimmed.isEmpty())
        return std::nullopt;
    CaptionSegment segment;
    segment.segmentId = segmentId;
    segment.text = trimmed;
    // Only the exact text "true" marks the end; a missing attribute leaves the caption partial.
    segment.isFinal =
        attributes.value(QStringLiteral("lk.transcription_final")) == QLatin1String("true");
    bool ok = false;
    const qint64 user = attributes.value(QStringLiteral("zel.user_id")).toLongLong(&ok, 10);
    // "42" gives 42, while a missing or non-numeric id gives -1, the same value an entry has by
    // default.
    segment.userId = ok ? user : -1;
    // The lookup may be an empty function, so it is tested before the call. Without a name from
    // it, the speaker attribute is used as it stands.
    std::optional<QString> name = nameOf ? nameOf(segment.userId) : std::nullopt;
    segment.speaker = name ? *name : attributes.value(QStringLiteral("zel.speaker_identity"));
    return segment;
}

} // namespace zel
