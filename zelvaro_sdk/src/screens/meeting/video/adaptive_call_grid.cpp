/*
 * Places call tiles in a scrollable content widget, in two variants. AdaptiveCallGrid takes its
 * rectangles from CallGridLayout, while CompactCallGrid works out columns, rows and cell aspect
 * itself. In both, setTiles moves the tiles into the content widget and runs relayout, which a
 * resize also runs. Tiles are remembered through QPointers, so one deleted elsewhere drops out at
 * the next relayout and the later ones move up.
 */
#include "screens/meeting/video/adaptive_call_grid.h"

#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace zel {

namespace {

// A scroll view that draws nothing of its own: the stage shows through.
QScrollArea *makeScroll(QWidget *parent, QWidget *content)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("callGridScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The relayout methods size the content themselves; a resizable scroll area would override
    // that size.
    scroll->setWidgetResizable(false);
    for (QWidget *w : {static_cast<QWidget *>(scroll), scroll->viewport(), content}) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Window, Qt::transparent);
        w->setPalette(palette);
        w->setAutoFillBackground(false);
    }
    content->setObjectName(QStringLiteral("callGridContent"));
    scroll->setWidget(content);
    // QScrollArea::setWidget switches the content's background filling back on, so it has to be
    // cleared again after that call.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

void adopt(QList<QPointer<QWidget>> &kept, const QList<QWidget *> &tiles, QWidget *content)
{
    kept.clear();
    for (QWidget *tile : tiles) {
        // Changing a widget's parent hides it, so tiles already in place are left alone, and the
        // relayout that follows must show the others.
        if (tile->parentWidget() != content)
            tile->setParent(content);
        kept << tile;
    }
}

QList<QWidget *> alive(const QList<QPointer<QWidget>> &tiles)
{
    QList<QWidget *> out;
    for (const QPointer<QWidget> &t : tiles)
        if (t)
            out << t.data();
    return out;
}

} // namespace

AdaptiveCallGrid::AdaptiveCallGrid(QList<QWidget *> tiles, QMarginsF insets, double gap,
                                   QWidget *parent)
    : QWidget(parent)
    , m_insets(insets)
    , m_gap(gap)
    , m_content(new QWidget)
{
    setObjectName(QStringLiteral("AdaptiveCallGrid"));
    m_scroll = makeScroll(this, m_content);
    // Comes last because relayout needs both the content and the scroll area.
    setTiles(tiles);
}

void AdaptiveCallGrid::setTiles(const QList<QWidget *> &tiles)
{
    adopt(m_tiles, tiles, m_content);
    relayout();
}

void AdaptiveCallGrid::setInsets(const QMarginsF &insets)
{
    if (insets == m_insets)
        return;
    m_insets = insets;
    relayout();
}

QList<QWidget *> AdaptiveCallGrid::tiles() const
{
    return alive(m_tiles);
}

void AdaptiveCallGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void AdaptiveCallGrid::relayout()
{
    // Compacted first, so that the count given to the layout and the indices into its rectangles
    // refer to the same living tiles.
    const QList<QWidget *> tiles = alive(m_tiles);
    m_layout = CallGridLayout::compute(int(tiles.size()), m_insets, QSizeF(size()));
    m_scroll->setGeometry(rect());
    m_scroll->setVerticalScrollBarPolicy(m_layout.scrolling ? Qt::ScrollBarAsNeeded
                                                            : Qt::ScrollBarAlwaysOff);
    // Rounded up so that a fraction of a pixel at the bottom is not cut off.
    const int contentHeight = int(std::ceil(m_layout.contentHeight));
    m_content->resize(width(), std::max(0, contentHeight));
    for (int i = 0; i < tiles.size(); ++i) {
        QWidget *tile = tiles.at(i);
        if (i < m_layout.rects.size()) {
            const QRectF &r = m_layout.rects.at(i);
            tile->setGeometry(QRect(int(std::round(r.left())), int(std::round(r.top())),
                                    int(std::round(r.width())), int(std::round(r.height()))));
            tile->show();
        } else {
            tile->hide();
        }
    }
}

CompactCallGrid::CompactCallGrid(QList<QWidget *> tiles, bool landscape, QWidget *parent)
    : QWidget(parent)
    , m_landscape(landscape)
    , m_content(new QWidget)
{
    setObjectName(QStringLiteral("CompactCallGrid"));
    m_scroll = makeScroll(this, m_content);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTiles(tiles, landscape);
}

int CompactCallGrid::columnsFor(int count, bool landscape)
{
    if (count <= 1)
        return 1;
    if (landscape)
        return count == 2 ? 2 : 4;
    return 2;
}

QMarginsF CompactCallGrid::insetsFor(bool landscape)
{
    // The wide inset lies on the right in landscape and at the bottom in portrait, the edges where
    // ButtonsBarLayout puts its column in a left-to-right layout.
    return landscape ? QMarginsF(12, 4, 130, 12) : QMarginsF(12, 4, 12, 130);
}

double CompactCallGrid::aspectFor(const QSizeF &stage, int count, bool landscape)
{
    if (count <= 0)
        return 1.0;
    const int columns = columnsFor(count, landscape);
    // Division rounded up: 5 tiles in 2 columns give (5 + 1) / 2 = 3 rows.
    const int rows = (count + columns - 1) / columns;
    const QMarginsF insets = insetsFor(landscape);
    const double cellWidth =
        (stage.width() - insets.left() - insets.right() - (columns - 1) * kGap) / columns;
    if (!(cellWidth > 0))
        return 1.5;
    const double cellHeight =
        (stage.height() - insets.top() - insets.bottom() - (rows - 1) * kGap) / rows;
    if (!(cellHeight > 0))
        return 1.5;
    // For 12 tiles in portrait on a 400 x 800 stage, cells are 183 wide and about 102.7 high; the
    // ratio of 1.78 is cut to 1.6. Without a clamp the rows fill the stage height exactly.
    return std::clamp(cellWidth / cellHeight, 0.62, 1.6);
}

void CompactCallGrid::setTiles(const QList<QWidget *> &tiles, bool landscape)
{
    m_landscape = landscape;
    adopt(m_tiles, tiles, m_content);
    relayout();
}

QList<QWidget *> CompactCallGrid::tiles() const
{
    return alive(m_tiles);
}

void CompactCallGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void CompactCallGrid::relayout()
{
    const QList<QWidget *> tiles = alive(m_tiles);
    m_scroll->setGeometry(rect());
    const int count = int(tiles.size());
    const int columns = columnsFor(count, m_landscape);
    // columnsFor returns at least 1, so the division is sound even without tiles.
    const int rows = count ? (count + columns - 1) / columns : 0;
    const QMarginsF insets = insetsFor(m_landscape);
    const double aspect = aspectFor(QSizeF(size()), count, m_landscape);
    // Kept from going negative when the window is narrower than the insets and gaps.
    const double cellWidth =
        std::max(0.0, (width() - insets.left() - insets.right() - (columns - 1) * kGap) / columns);
    // The height follows from the clamped aspect, so the rows can outgrow the stage: 183 / 1.6 is
    // about 114.4, and six rows with gaps and insets need 871 px of an 800 px stage, which then
    // scrolls.
    const double cellHeight = cellWidth / aspect;
    for (int i = 0; i < count; ++i) {
        // Filled row by row: with 4 columns, tile 5 lands in row 1, column 1, counted from zero.
        const int row = i / columns;
        const int column = i % columns;
        const QRectF r(insets.left() + column * (cellWidth + kGap),
                       insets.top() + row * (cellHeight + kGap), cellWidth, cellHeight);
        tiles.at(i)->setGeometry(r.toRect());
        tiles.at(i)->show();
    }
    // There is one gap fewer than rows; the floor at zero avoids a negative gap when the grid is
    // empty.
    const double content =
        insets.top() + rows * cellHeight + std::max(0, rows - 1) * kGap + insets.bottom();
    m_content->resize(width(), int(std::ceil(content)));
}

} // namespace zel
