#pragma once

#include "screens/meeting/video/call_grid_layout.h"

#include <QMarginsF>
#include <QPointer>
#include <QWidget>

class QScrollArea;

namespace zel {

// The stage's grid on a tablet-sized window: puts tile i at rectangle i of
// CallGridLayout::compute for its size; in a vertical scroll view when the
// layout scrolls. Tiles without a rectangle are hidden.
class AdaptiveCallGrid : public QWidget
{
    Q_OBJECT
public:
    AdaptiveCallGrid(QList<QWidget *> tiles, QMarginsF insets, double gap = CallGridLayout::kGap,
                     QWidget *parent = nullptr);

    void setTiles(const QList<QWidget *> &tiles);
    void setInsets(const QMarginsF &insets);
    QMarginsF insets() const { return m_insets; }
    QList<QWidget *> tiles() const;
    const CallGridLayout &currentLayout() const { return m_layout; }
    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    QList<QPointer<QWidget>> m_tiles;
    QMarginsF m_insets;
    double m_gap;
    QScrollArea *m_scroll;
    QWidget *m_content;
    CallGridLayout m_layout;
};

// The stage's grid on a smaller window: a fixed number of columns (1 for one
// tile; 2 for two, and in portrait for more; 4 for three or more in
// landscape), cells of the stage's cell aspect, scrolling vertically.
class CompactCallGrid : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kGap = 10;

    CompactCallGrid(QList<QWidget *> tiles, bool landscape, QWidget *parent = nullptr);

    static int columnsFor(int count, bool landscape);
    static QMarginsF insetsFor(bool landscape);
    // Width over height of a cell for the stage size: 1.0 without tiles, 1.5
    // when the insets and gaps leave no room, else clamped to 0.62 ... 1.6.
    static double aspectFor(const QSizeF &stage, int count, bool landscape);

    void setTiles(const QList<QWidget *> &tiles, bool landscape);
    QList<QWidget *> tiles() const;
    int columns() const { return columnsFor(int(m_tiles.size()), m_landscape); }
    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    QList<QPointer<QWidget>> m_tiles;
    bool m_landscape;
    QScrollArea *m_scroll;
    QWidget *m_content;
};

} // namespace zel
