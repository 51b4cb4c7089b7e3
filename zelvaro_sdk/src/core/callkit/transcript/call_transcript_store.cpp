/*
 * Merges three sources of lines into one list and pairs up the same words when they come from more
 * than one of them. Captions grow in place under their segment id, stored lines confirm a live
 * caption or go in as new entries, and chat comments give way to another line with the same words.
 * Pairing compares the user, the normalised text and times within twinWindowMs. The sets of seen
 * ids are not shortened with the list, so a stored line that trim dropped is not merged again.
 */
#include "core/callkit/transcript/call_transcript_store.h"

#include <QRegularExpression>

#include <algorithm>
#include <iterator>
#include <vector>

#include <cstdlib>

namespace zel {

namespace {

bool isBlank(QChar c)
{
    return c.isSpace();
}

// The index after the last blank of text at or before from, or 0.
int wordBoundary(const QString &text, int from)
{
    // The clamp keeps an index past the end on the last character; an empty text gives -1, which
    // skips the loop and answers 0.
    for (int i = qMin(from, int(text.size()) - 1); i >= 0; --i)
        if (isBlank(text.at(i)))
            return i + 1;
    return 0;
}

bool within(qint64 a, qint64 b, qint64 window)
{
    return std::llabs(a - b) <= window;
}

} // namespace

CallTranscriptStore::CallTranscriptStore(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{}

QString CallTranscriptStore::normalise(const QString &text)
{
    static const QRegularExpression others(QStringLiteral("[^\\p{L}\\p{N}]+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    // "Don't stop!" becomes "don t stop " after the replacement, and the final trim takes the
    // blank left by the exclamation mark.
    QString out = text.toLower();
    out.replace(others, QStringLiteral(" "));
    return out.trimmed();
}

int CallTranscriptStore::stablePrefix(const QString &oldText, const QString &newText)
{
    const int limit = int(qMin(oldText.size(), newText.size()));
    int common = 0;
    while (common < limit && oldText.at(common) == newText.at(common))
        ++common;
    // The new text equals the old one or is a beginning of it, so all of it counts as stable.
    if (common == newText.size())
        return common;
    const int from = common == 0 ? 0 : common - 1;
    if (common < oldText.size() && !isBlank(oldText.at(common)))
        return wordBoundary(newText, from);
    // The shared part ends on a whole word, and the blank after it counts too: "hello" to "hello
    // there" shares 5 and answers 6.
    if (isBlank(newText.at(common)))
        return common + 1;
    // The last word grew: "hello wor" to "hello world" shares 9, and the search back from index 8
    // answers 6, just after "hello ".
    return wordBoundary(newText, from);
}

bool CallTranscriptStore::isTwin(const TranscriptEntry &e, qint64 userId,
                                 const QString &normalised, qint64 timeMs, bool comment)
{
    // The cheap comparisons come first, so the regular expression in normalise runs only for
    // entries of the same kind, user and time window.
    return e.isComment == comment && e.userId == userId && within(e.timeMs, timeMs, twinWindowMs) &&
           normalise(e.text) == normalised;
}

bool CallTranscriptStore::isLiveTwin(const TranscriptEntry &e, qint64 userId,
                                     const QString &normalised, qint64 timeMs)
{
    // An entry that already carries a reaction id is taken, so a second stored line with the same
    // words cannot claim it.
    if (!e.segmentId || e.reactionId || e.userId != userId ||
        !within(e.timeMs, timeMs, twinWindowMs))
        return false;
    const QString mine = normalise(e.text);
    // A final caption must match in full, while a partial one may be the beginning: "hello wor" is
    // confirmed by a stored "Hello world."
    return mine == normalised || (e.partial && normalised.startsWith(mine));
}

std::optional<int> CallTranscriptStore::twin(qint64 userId, const QString &normalised,
                                             qint64 timeMs, bool comment) const
{
    for (int i = int(m_entries.size()) - 1; i >= 0; --i) {
        if (isTwin(m_entries.at(i), userId, normalised, timeMs, comment))
            return i;
    }
    return std::nullopt;
}

qsizetype CallTranscriptStore::insertSorted(TranscriptEntry entry)
{
    qsizetype at = m_entries.size();
    // Only strictly later entries are passed, so a line goes behind those of the same time: 20 put
    // into 10, 20, 20, 30 lands at index 3.
    while (at > 0 && m_entries.at(at - 1).timeMs > entry.timeMs)
        --at;
    m_entries.insert(at, std::move(entry));
    return at;
}

void CallTranscriptStore::trim()
{
    if (m_entries.size() > maxEntries)
        m_entries.remove(0, m_entries.size() - maxEntries);
}

int CallTranscriptStore::addStored(const QList<ZelTranscription> &lines)
{
    int inserted = 0;
    // A page only removes chat comments and confirms live lines; what it adds
    // is neither. So only the entries of those two kinds that the store holds
    // before the page are ever a line's twin: their positions (ascending) are
    // kept here as the page's lines go in, instead of walking the whole store
    // for every line.
    std::vector<qsizetype> comments;
    std::vector<qsizetype> lives;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const TranscriptEntry &e = m_entries.at(i);
        if (e.isComment)
            comments.push_back(i);
        else if (e.segmentId.has_value() && !e.reactionId.has_value())
            lives.push_back(i);
    }
    // Keeps the noted positions true after an insertion or removal. With comments at 3 and 7 and a
    // live line at 5, removing 3 leaves the comment at 6 and the live line at 4.
    const auto shift = [&](qsizetype from, qsizetype by) {
        for (auto *positions : {&comments, &lives})
            for (qsizetype &at : *positions)
                if (at >= from)
                    at += by;
    };
    for (const ZelTranscription &line : lines) {
        if (!line.reactionId.isEmpty() && m_seenReactionIds.contains(line.reactionId))
            continue;
        // A line without a reaction id is known by its identifier: the same
        // line comes on the realtime stream and again in a history page (a
        // pass still running, or a retry from the start).
        const QString lineId = line.reactionId.isEmpty() ? line.getID() : QString();
        if (!lineId.isEmpty() && m_seenLineIds.contains(lineId))
            continue;
        // Checked before the id is noted, so a blank line does not block a later one that has the
        // same id and a text.
        if (line.text.trimmed().isEmpty())
            continue;
        if (!line.reactionId.isEmpty())
            m_seenReactionIds.insert(line.reactionId);
        else
            m_seenLineIds.insert(lineId);
        // Stored timestamps are in seconds, entry times in milliseconds.
        const qint64 timeMs = line.timestamp * 1000;
        const QString normalised = normalise(line.text);

        // A stored line replaces the chat comment with the same words; addComment covers the
        // opposite order of arrival by not adding the comment.
        for (auto it = comments.rbegin(); it != comments.rend(); ++it) {
            if (!isTwin(m_entries.at(*it), line.userId, normalised, timeMs, true))
                continue;
            const qsizetype removed = *it;
            m_entries.removeAt(removed);
            // A reverse iterator's base lies one element further on, so the next one's base is the
            // element itself. The erase invalidates the loop's iterators, which makes the break
            // below necessary.
            comments.erase(std::next(it).base());
            shift(removed + 1, -1);
            break;
        }

        std::optional<qsizetype> live;
        for (auto it = lives.rbegin(); it != lives.rend(); ++it) {
            if (isLiveTwin(m_entries.at(*it), line.userId, normalised, timeMs)) {
                live = *it;
                break;
            }
        }
        const std::optional<QString> reactionId =
            line.reactionId.isEmpty() ? std::nullopt : std::optional<QString>(line.reactionId);
        if (!live) {
            // Local time, which a QDateTime holds without a heap block: a
            // full store keeps 10,000 of them.
            const QDateTime time = QDateTime::fromSecsSinceEpoch(line.timestamp);
            const qsizetype at = insertSorted(TranscriptEntry::make(
                line.reactionId.isEmpty() ? lineId : line.reactionId, line.userId, line.saId,
                line.userNick, line.text, time, false, std::nullopt, reactionId,
                int(line.text.size()), false));
            shift(at, 1);
            ++inserted;
            continue;
        }
        TranscriptEntry &entry = m_entries[*live];
        if (onLatency)
            onLatency(m_clock.nowMs() - entry.timeMs, true);
        // The copy keeps the live entry's id and time, so it stays where it is and no position
        // needs shifting. A reaction id set here closes the entry to later captions.
        entry = entry.copyWith(false, line.text, reactionId ? reactionId : entry.reactionId,
                               line.saId, line.userNick, int(line.text.size()));
    }
    // Trimming waits until the whole page is in, because removing entries from the front would
    // move every noted position.
    trim();
    if (!lines.isEmpty())
        Q_EMIT changed();
    return inserted;
}

void CallTranscriptStore::applyCaption(const CaptionSegment &segment)
{
    int found = -1;
    // Searched from the end, where a segment that is still growing normally lies.
    for (int i = int(m_entries.size()) - 1; i >= 0; --i) {
        if (m_entries.at(i).segmentId == segment.segmentId) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        // The entry takes the local clock's time, which twins are later compared against. A first
        // partial text has no earlier version to compare with, so its stable length is 0.
        m_entries.append(TranscriptEntry::make(
            QStringLiteral("seg:") + segment.segmentId, segment.userId, -1, segment.speaker,
            segment.text, m_clock.now(), !segment.isFinal, segment.segmentId, std::nullopt,
            segment.isFinal ? int(segment.text.size()) : 0, false));
        trim();
    } else {
        TranscriptEntry &entry = m_entries[found];
        // The stored text has replaced the caption, and a late caption must not overwrite it.
        if (entry.reactionId)
            return;
        const int stable =
            segment.isFinal ? int(segment.text.size()) : stablePrefix(entry.text, segment.text);
        entry = entry.copyWith(!segment.isFinal, segment.text, std::nullopt, std::nullopt,
                               std::nullopt, stable);
    }
    Q_EMIT changed();
}

void CallTranscriptStore::addComment(const QDateTime &time, const QString &id, qint64 saId,
                                     const QString &speaker, const QString &text, qint64 userId)
{
    if (text.trimmed().isEmpty())
        return;
    const QString entryId = QStringLiteral("c:") + id;
    for (const TranscriptEntry &e : std::as_const(m_entries))
        if (e.id == entryId)
            return;
    const qint64 timeMs = time.toMSecsSinceEpoch();
    // Looks among captions and stored lines only, as the last argument excludes other comments.
    if (twin(userId, normalise(text), timeMs, false))
        return;
    // A comment brings its own time, which may be earlier than entries already held, so it is
    // sorted in and not appended.
    insertSorted(TranscriptEntry::make(entryId, userId, saId, speaker, text, time, false,
                                       std::nullopt, std::nullopt, int(text.size()), true));
    trim();
    Q_EMIT changed();
}

QList<TranscriptEntry> CallTranscriptStore::recentCaptions(std::optional<qint64> excludeUserId,
                                                           int max) const
{
    QList<TranscriptEntry> out;
    const qint64 now = m_clock.nowMs();
    for (int i = int(m_entries.size()) - 1; i >= 0 && out.size() < max; --i) {
        const TranscriptEntry &e = m_entries.at(i);
        // Skipped lines come before the hold test, so an old comment or a line of the excluded
        // user does not end the walk.
        if (e.isComment || (excludeUserId && e.userId == *excludeUserId))
            continue;
        // A partial line has no time limit. At 20000 a final line from 14000 is still kept, while
        // one from 13000 ends the walk, along with everything before it.
        if (!e.partial && now - e.timeMs > captionHoldMs)
            break;
        out.prepend(e);
    }
    return out;
}

} // namespace zel
