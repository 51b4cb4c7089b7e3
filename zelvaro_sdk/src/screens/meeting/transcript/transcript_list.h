#pragma once

#include "core/callkit/transcript/transcript_entry.h"
#include "utils/clock.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QVector>

#include <functional>

namespace zel {

class TranscriptLine;

// The scrolling list of a transcript: only the rows on screen exist as
// views; the others are known by their height, measured once per width when
// they were shown and estimated from their length before that. A press held
// for the platform's long-press time (or a secondary click) on a row asks for
// its actions.
class TranscriptList : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit TranscriptList(Clock &clock = Clock::system(), QWidget *parent = nullptr);
    ~TranscriptList() override;

    // Shows the entries at `visible` (indices into `all`, in order); rows of
    // the same inputs keep their views.
    void setRows(const QList<TranscriptEntry> &all, const QVector<int> &visible,
                 const QString &search, qint64 myUserId);
    int rowCount() const { return int(m_visible.size()); }
    const TranscriptEntry &rowAt(int row) const { return m_all.at(m_visible.at(row)); }
    bool rowHeader(int row) const { return m_header.at(row); }
    // The rows that exist as views, top to bottom.
    QList<TranscriptLine *> shownLines() const;
    TranscriptLine *lineFor(const QString &id) const { return m_shown.value(id); }
    // How many row views were made so far (the rest were reused).
    int madeCount() const { return m_made; }

    int offset() const;
    int maximumOffset() const;
    void setOffset(int offset);
    // The row views are placed again now rather than on the next layout pass.
    void relayoutNow() { relayout(); }

    // A long press or secondary click on a row.
    std::function<void(const TranscriptEntry &entry)> onLongPress;

Q_SIGNALS:
    // The offset or its maximum changed.
    void scrolled();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    struct Measured
    {
        QString text;
        bool header = false;
        bool partial = false;
        int width = 0;
        int height = 0;
    };
    int heightOf(int row);
    // Resets the per-index heights when the entries or the width changed.
    void checkHeightCache();
    void rebuildOffsets(int from);
    void updateRange();
    void relayout();
    void pressed(const QString &id);
    void cancelPress();

    Clock &m_clock;
    QList<TranscriptEntry> m_all;
    QVector<int> m_visible;
    QVector<bool> m_header;
    QVector<int> m_heights;
    QVector<int> m_offsets; // rowCount() + 1 tops; the last is the total height
    QString m_search;
    qint64 m_myUserId = -1;
    QHash<QString, Measured> m_measured;
    // Heights by index of m_all, without and with a header (0: not known),
    // while m_all and the width stay the same: a keystroke hashes nothing.
    QList<TranscriptEntry> m_heightsFor;
    int m_heightsWidth = -1;
    QVector<int> m_rowHeight[2];
    QHash<QString, TranscriptLine *> m_shown;
    int m_made = 0;
    bool m_inLayout = false;
    Clock::TimerId m_pressTimer = 0;
    QString m_pressedId;
    QPoint m_pressAt;
};

} // namespace zel
