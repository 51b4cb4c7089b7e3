/*
 * Scrolls a long transcript while keeping row widgets just for the part in view and a little below
 * it. Every row has a height, measured or estimated; rebuildOffsets() sums these into row tops,
 * updateRange() sizes the scroll bar from the sum, and relayout() makes, reuses and places the
 * widgets. New rows, a resize and a scroll all lead to relayout(), which replaces estimates with
 * real heights as rows come into view. Widgets are kept by entry id, and an event filter on them
 * turns a held press or a context menu into onLongPress.
 */
#include "screens/meeting/transcript/transcript_list.h"

#include "screens/meeting/transcript/transcript_line.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>

namespace zel {

namespace {
// Rows made beyond the bottom edge, so a small scroll finds them ready.
constexpr int kOverscan = 120;
constexpr int kPressSlop = 8;
} // namespace

TranscriptList::TranscriptList(Clock &clock, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("transcriptList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { Q_EMIT scrolled(); });
    // relayout() searches this list, so it needs its leading 0 even before the first setRows().
    m_offsets = {0};
}

TranscriptList::~TranscriptList()
{
    // The pending callback captures `this` and the clock is not owned by the list, so the timer
    // must not outlast it.
    cancelPress();
}

QList<TranscriptLine *> TranscriptList::shownLines() const
{
    QList<TranscriptLine *> lines = m_shown.values();
    std::sort(lines.begin(), lines.end(),
              [](TranscriptLine *a, TranscriptLine *b) { return a->y() < b->y(); });
    return lines;
}

int TranscriptList::offset() const
{
    return verticalScrollBar()->value();
}

int TranscriptList::maximumOffset() const
{
    return verticalScrollBar()->maximum();
}

void TranscriptList::setOffset(int offset)
{
    verticalScrollBar()->setValue(offset);
}

void TranscriptList::setRows(const QList<TranscriptEntry> &all, const QVector<int> &visible,
                             const QString &search, qint64 myUserId)
{
    m_all = all;
    m_visible = visible;
    m_search = search;
    m_myUserId = myUserId;
    const int n = int(m_visible.size());
    m_header.resize(n);
    m_heights.resize(n);
    const TranscriptEntry *previous = nullptr;
    for (int i = 0; i < n; ++i) {
        const TranscriptEntry &e = m_all.at(m_visible.at(i));
        // Decided against the previous visible entry, so a filter can change it. It must be set
        // before heightOf(), which reads it.
        m_header[i] = transcriptHeaderShown(e, previous);
        previous = &e;
        m_heights[i] = heightOf(i);
    }
    rebuildOffsets(0);
    updateRange();
    relayout();
}

// Shared storage is the cheap test for "same entries": m_heightsFor holds a copy that keeps the
// storage alive, so setRows() with the same list and, say, a new search keeps the heights. A list
// with its own storage clears them even if its contents are equal.
void TranscriptList::checkHeightCache()
{
    const int width = viewport()->width();
    if (m_heightsFor.isSharedWith(m_all) && m_heightsWidth == width)
        return;
    m_heightsFor = m_all;
    m_heightsWidth = width;
    for (QVector<int> &heights : m_rowHeight)
        heights = QVector<int>(m_all.size(), 0);
}

// Tries the slot for this index and header, then the last measurement of the entry's id, then the
// estimate. A measurement counts only if text, header, partial state and width all still match.
int TranscriptList::heightOf(int row)
{
    checkHeightCache();
    const int index = m_visible.at(row);
    const bool header = m_header.at(row);
    int &slot = m_rowHeight[header ? 1 : 0][index];
    if (slot > 0)
        return slot;
    const TranscriptEntry &e = m_all.at(index);
    const int width = viewport()->width();
    const auto it = m_measured.constFind(e.id);
    if (it != m_measured.constEnd() && it->width == width && it->header == header &&
        it->partial == e.partial && it->text == e.text)
        slot = it->height;
    else
        slot = TranscriptLine::estimateHeight(e, header, width);
    return slot;
}

// Tops up to `from` stay valid, as a height moves just the rows below it. Heights 58, 24, 24 give
// 0, 58, 82, 106; when row 1 becomes 44, a rebuild from 1 gives 0, 58, 102, 126.
void TranscriptList::rebuildOffsets(int from)
{
    const int n = int(m_heights.size());
    m_offsets.resize(n + 1);
    from = qBound(0, from, n);
    if (from == 0)
        m_offsets[0] = 0;
    for (int i = from; i < n; ++i)
        m_offsets[i + 1] = m_offsets[i] + m_heights[i];
}

// Leaves 8 px under the last row. A smaller range can clamp the scroll value, which calls
// scrollContentsBy(), so the offsets must be up to date by now.
void TranscriptList::updateRange()
{
    const int total = m_offsets.isEmpty() ? 0 : m_offsets.last() + 8;
    const int page = viewport()->height();
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setRange(0, qMax(0, total - page));
}

void TranscriptList::relayout()
{
    // The updateRange() in the loop below can move the scroll bar and lead back here; the next
    // pass reads the new offset instead.
    if (m_inLayout)
        return;
    m_inLayout = true;
    const int width = viewport()->width();
    const int height = viewport()->height();
    QHash<QString, TranscriptLine *> old = std::move(m_shown);
    m_shown.clear();
    struct Placed
    {
        TranscriptLine *line;
        int row;
    };
    QList<Placed> placed;
    // Made rows may measure other than their estimate: place again until the
    // rows on screen stand still (a few passes at most).
    for (int pass = 0; pass < 4; ++pass) {
        const int top = offset();
        placed.clear();
        const int n = rowCount();
        // The last row whose top is not below the offset: with tops 0, 58, 102 and an offset of 60
        // this is row 1.
        int row = int(std::upper_bound(m_offsets.cbegin(), m_offsets.cbegin() + n + 1, top) -
                      m_offsets.cbegin()) -
                  1;
        row = qBound(0, row, n);
        int firstChanged = -1;
        for (; row < n && m_offsets[row] < top + height + kOverscan; ++row) {
            const TranscriptEntry &e = rowAt(row);
            const bool mine = e.userId == m_myUserId;
            TranscriptLine *line = m_shown.value(e.id);
            if (!line) {
                // Taken by id, so a row keeps its widget when its index moves. One with other
                // inputs is made anew, since they are fixed at construction.
                line = old.take(e.id);
                if (line && !line->shows(e, m_header[row], m_search, mine)) {
                    delete line;
                    line = nullptr;
                }
                if (!line) {
                    line = new TranscriptLine(e, m_header[row], m_search, mine, viewport());
                    line->installEventFilter(this);
                    ++m_made;
                }
                m_shown.insert(e.id, line);
            }
            const int h = line->heightForWidth(width);
            m_measured.insert(e.id, Measured{e.text, m_header[row], e.partial, width, h});
            checkHeightCache();
            m_rowHeight[m_header[row] ? 1 : 0][m_visible[row]] = h;
            if (h != m_heights[row]) {
                m_heights[row] = h;
                if (firstChanged < 0)
                    firstChanged = row;
            }
            placed.append({line, row});
        }
        if (firstChanged < 0)
            break;
        rebuildOffsets(firstChanged);
        updateRange();
    }
    // Rows that left the screen go.
    for (TranscriptLine *line : std::as_const(old))
        delete line;
    QHash<QString, TranscriptLine *> kept;
    const int top = offset();
    for (const Placed &p : std::as_const(placed)) {
        p.line->setGeometry(0, m_offsets[p.row] - top, width, m_heights[p.row]);
        p.line->show();
        kept.insert(p.line->entry().id, p.line);
    }
    // Rows used in an earlier pass can fall out of view once real heights replace the estimates.
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it)
        if (!kept.contains(it.key()))
            delete it.value();
    m_shown = std::move(kept);
    m_inLayout = false;
}

void TranscriptList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    for (int i = 0; i < rowCount(); ++i)
        m_heights[i] = heightOf(i);
    rebuildOffsets(0);
    updateRange();
    relayout();
    Q_EMIT scrolled();
}

// Rows are placed afresh from the offset, so the distance is not needed and the viewport itself is
// not scrolled. A press ends here because its row moves away under it.
void TranscriptList::scrollContentsBy(int, int)
{
    cancelPress();
    relayout();
    Q_EMIT scrolled();
}

bool TranscriptList::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QAbstractScrollArea::viewportEvent(event);
}

bool TranscriptList::eventFilter(QObject *watched, QEvent *event)
{
    auto *line = qobject_cast<TranscriptLine *>(watched);
    if (!line)
        return QAbstractScrollArea::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressAt = mouse->globalPosition().toPoint();
            pressed(line->entry().id);
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if ((mouse->globalPosition().toPoint() - m_pressAt).manhattanLength() > kPressSlop)
            cancelPress();
        break;
    }
    case QEvent::MouseButtonRelease:
        cancelPress();
        break;
    case QEvent::ContextMenu:
        cancelPress();
        if (onLongPress)
            onLongPress(line->entry());
        return true;
    default:
        break;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// Keeps the id rather than the widget, since a relayout during the hold may delete or replace the
// row. It is looked up again when the timer fires, and nothing happens if it is gone.
void TranscriptList::pressed(const QString &id)
{
    cancelPress();
    m_pressedId = id;
    const int hold = QGuiApplication::styleHints()->mousePressAndHoldInterval();
    m_pressTimer = m_clock.startTimer(hold, [this] {
        m_pressTimer = 0;
        TranscriptLine *line = m_shown.value(m_pressedId);
        if (line && onLongPress)
            onLongPress(line->entry());
    });
}

void TranscriptList::cancelPress()
{
    if (m_pressTimer)
        m_clock.cancelTimer(m_pressTimer);
    m_pressTimer = 0;
}

} // namespace zel
