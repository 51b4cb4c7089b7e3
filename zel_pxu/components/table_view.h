#pragma once

#include "core/pxu_input_props.h"
#include "core/pxu_table_model.h"
#include "widgets/zel_pxu_state.h"

#include <QScrollArea>
#include <QTextLayout>

#include <memory>
#include <vector>

class QCheckBox;

namespace pxu {

// The table component: the shown columns in a grid that scrolls sideways.
// Text cells render BBCode, button cells and clickable rows submit the form
// with data naming the row (and column), copy cells copy.
//
// Built for large tables: a text cell is painted, not a widget, when its
// markup is no more than a painter draws (entities, bold, italic, underline,
// line breaks); only richer markup, buttons, copy buttons and row boxes are
// widgets, and one style sheet serves all buttons. A table builds at most
// kMaxRows rows. A rebuild of the form view takes over the table it built
// before when nothing of the table changed.
class PxuTableView : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int kMaxRows = 5000;

    PxuTableView(ZelPxuState &state, const ZelPxuParent &parent, std::shared_ptr<TableProps> props,
                 PxuTableModel model, QWidget *widgetParent = nullptr);
    ~PxuTableView() override;

    const PxuTableModel &model() const { return m_model; }
    // The selection box of a clickable row; nullptr for other rows.
    QCheckBox *rowBox(int row) const;
    // The widget of a cell (shown column index); nullptr for a painted text
    // cell and for an empty one.
    QWidget *cell(int row, int column) const;
    // The painted text of a cell; empty for a widget cell and an empty one.
    QString cellText(int row, int column) const;
    // The cell's place in the table's content.
    QRect cellRect(int row, int column) const;
    // The painted cell's style runs; empty for an unstyled or widget cell.
    QList<QTextLayout::FormatRange> cellFormats(int row, int column) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The view of the previous build of the form view under key, handed over
    // (out of its old parent) when its table and its form are the same; else
    // nullptr. remember records a view for the next build.
    static PxuTableView *takeKept(ZelPxuState &state, const QString &key,
                                  const ZelPxuParent &parent,
                                  const std::shared_ptr<TableProps> &props);
    static void remember(ZelPxuState &state, const QString &key, PxuTableView *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Content;
    struct Cell
    {
        QString text;                            // a painted text cell
        QList<QTextLayout::FormatRange> formats; // its style runs
        std::unique_ptr<QTextLayout> layout;     // a styled text at its column's width
        QWidget *widget = nullptr;               // any other shown cell
        QSize size;                              // its natural size
    };

    QWidget *makeCell(const PxuTableRow &row, const PxuTableCell &cell);
    void layoutCells();
    void paintCells(QPainter &painter, const QRect &area) const;
    // The row whose band holds y in the content; -1 for the header or none.
    int rowAt(int y) const;
    void clickRow(int row);
    void submit(const Json &buttonData);

    ZelPxuState *m_state;
    ZelPxuParent m_parent;
    std::shared_ptr<TableProps> m_props;
    PxuTableModel m_model;
    Content *m_content;
    QFont m_textFont;
    std::vector<QWidget *> m_heads;
    std::vector<QCheckBox *> m_rowBoxes;
    std::vector<std::vector<Cell>> m_cells;
    std::vector<int> m_columnX, m_columnWidth;
    std::vector<int> m_rowY, m_rowHeight; // [0] is the header
    int m_boxWidth = 0;
    int m_pressedRow = -1;
};

} // namespace pxu
