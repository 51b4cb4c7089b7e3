#pragma once

#include "core/pxu_input_props.h"
#include "core/pxu_table_model.h"
#include "widgets/zel_pxu_state.h"

#include <QScrollArea>

class QCheckBox;
class QGridLayout;
class QPushButton;

namespace pxu {

// The table component: the shown columns in a grid that scrolls sideways.
// Text cells render BBCode, button cells and clickable rows submit the form
// with data naming the row (and column), copy cells copy.
class PxuTableView : public QScrollArea
{
    Q_OBJECT
public:
    PxuTableView(ZelPxuState &state, const ZelPxuParent &parent, std::shared_ptr<TableProps> props,
                 PxuTableModel model, QWidget *widgetParent = nullptr);

    const PxuTableModel &model() const { return m_model; }
    // The selection box of a clickable row; nullptr for other rows.
    QCheckBox *rowBox(int row) const { return m_rowBoxes.value(row); }
    // The widget of a cell (shown column index).
    QWidget *cell(int row, int column) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QWidget *makeCell(const PxuTableRow &row, const PxuTableCell &cell);
    void submit(const Json &buttonData);

    ZelPxuState *m_state;
    ZelPxuParent m_parent;
    std::shared_ptr<TableProps> m_props;
    PxuTableModel m_model;
    QGridLayout *m_grid;
    QList<QCheckBox *> m_rowBoxes;
    int m_firstColumn = 0;
};

} // namespace pxu
