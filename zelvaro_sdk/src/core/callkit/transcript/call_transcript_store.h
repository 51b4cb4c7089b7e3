#pragma once

#include "core/callkit/transcript/transcript_entry.h"
#include "models/zel_transcription.h"
#include "utils/clock.h"

#include <QList>
#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

namespace zel {

// The ordered lines of one call's transcript: live captions, stored lines and
// chat comments merged into one list, at most maxEntries long. Tells its
// listeners (changed) after every change.
class CallTranscriptStore : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxEntries = 10000;
    // A line and its twin from another source lie at most this far apart.
    static constexpr qint64 twinWindowMs = 90000;
    // How long the newest final caption stays among the recent ones.
    static constexpr qint64 captionHoldMs = 6000;

    explicit CallTranscriptStore(Clock &clock = Clock::system(), QObject *parent = nullptr);

    QList<TranscriptEntry> entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    int size() const { return int(m_entries.size()); }

    // Run with (now - first arrival, live) when a stored line confirms a live one.
    std::function<void(qint64 ms, bool live)> onLatency;

    // Merges stored lines, each once (known by its reaction id, or without
    // one by its identifier); answers how many became new entries.
    int addStored(const QList<ZelTranscription> &lines);
    void applyCaption(const CaptionSegment &segment);
    void addComment(const QDateTime &time, const QString &id, qint64 saId, const QString &speaker,
                    const QString &text, qint64 userId);
    // The newest caption lines (no comments), oldest first, at most max;
    // nothing older than the newest final line that has had its hold.
    QList<TranscriptEntry> recentCaptions(std::optional<qint64> excludeUserId, int max) const;

    // How much of newText will not change any more, in UTF-16 code units.
    static int stablePrefix(const QString &oldText, const QString &newText);
    // Lower case, every run of other than letters and digits one blank, trimmed.
    static QString normalise(const QString &text);

    // Tells the listeners without a change (the session's history state).
    void notify() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    static bool isTwin(const TranscriptEntry &e, qint64 userId, const QString &normalised,
                       qint64 timeMs, bool comment);
    static bool isLiveTwin(const TranscriptEntry &e, qint64 userId, const QString &normalised,
                           qint64 timeMs);
    std::optional<int> twin(qint64 userId, const QString &normalised, qint64 timeMs,
                            bool comment) const;
    // Where the entry went.
    qsizetype insertSorted(TranscriptEntry entry);
    void trim();

    Clock &m_clock;
    QList<TranscriptEntry> m_entries;
    QSet<QString> m_seenReactionIds;
    // The identifiers of the stored lines without a reaction id taken so far.
    QSet<QString> m_seenLineIds;
};

} // namespace zel
