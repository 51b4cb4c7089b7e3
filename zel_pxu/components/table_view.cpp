#include "components/table_view.h"

#include "components/bbcode_widget.h"
#include "components/pxu_components.h"
#include "widgets/platform_utils.h"
#include "widgets/pxu_actions.h"
#include "widgets/zel_pxu_icon.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

namespace pxu {

namespace {
QString tonalStyle(const QPalette &pal)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                          "border-radius: 8px; padding: 6px 12px; } "
                          "QPushButton:disabled { color: %3; }")
        .arg(pal.color(QPalette::Midlight).name(), pal.color(QPalette::ButtonText).name(),
             pal.color(QPalette::Disabled, QPalette::ButtonText).name());
}

class TableBuilder : public PxuWidgetBuilder
{
public:
    std::shared_ptr<PropsBase> props(const Json &map) const override { return readTableProps(map); }
    QWidget *build(ZelPxuState &state, const ZelPxuParent &parent,
                   const std::shared_ptr<PropsBase> &base) const override
    {
        auto p = std::static_pointer_cast<TableProps>(base);
        // A malformed body fails the whole table: the error panel takes its place.
        PxuTableModel model = PxuTableModel::read(p->head, p->body);
        return new PxuTableView(state, parent, p, std::move(model));
    }
};
} // namespace

PxuTableView::PxuTableView(ZelPxuState &state, const ZelPxuParent &parent,
                           std::shared_ptr<TableProps> props, PxuTableModel model,
                           QWidget *widgetParent)
    : QScrollArea(widgetParent)
    , m_state(&state)
    , m_parent(parent)
    , m_props(std::move(props))
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("pxu_table"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The table sits on the page's own background.
    viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("pxu_table_grid"));
    m_grid = new QGridLayout(content);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(16);
    m_grid->setVerticalSpacing(8);
    bool anyClickable = false;
    for (const PxuTableRow &row : m_model.rows)
        anyClickable = anyClickable || row.clickable;
    m_firstColumn = anyClickable ? 1 : 0;
    for (size_t c = 0; c < m_model.columns.size(); ++c) {
        auto *head = new QLabel(readTextForm(m_model.columns[c], "title"), content);
        head->setObjectName(QStringLiteral("pxu_table_head"));
        head->setTextFormat(Qt::PlainText);
        QFont f = head->font();
        f.setBold(true);
        head->setFont(f);
        m_grid->addWidget(head, 0, int(c) + m_firstColumn);
    }
    for (size_t r = 0; r < m_model.rows.size(); ++r) {
        const PxuTableRow &row = m_model.rows[r];
        QCheckBox *box = nullptr;
        if (row.clickable) {
            // Rows are never marked selected, so every tap submits again.
            box = new QCheckBox(content);
            box->setObjectName(QStringLiteral("pxu_table_row_box"));
            box->setAccessibleName(QStringLiteral("Row %1").arg(textForm(row.value)));
            connect(box, &QCheckBox::clicked, this, [this, box, value = row.value] {
                box->setChecked(false);
                submit(tableRowData(value));
            });
            m_grid->addWidget(box, int(r) + 1, 0);
        }
        m_rowBoxes.append(box);
        for (size_t c = 0; c < row.cells.size(); ++c)
            m_grid->addWidget(makeCell(row, row.cells[c]), int(r) + 1, int(c) + m_firstColumn,
                              Qt::AlignLeft | Qt::AlignVCenter);
    }
    m_grid->setColumnStretch(m_grid->columnCount(), 1);
    setWidget(content);
    content->setAutoFillBackground(false);
}

QWidget *PxuTableView::makeCell(const PxuTableRow &row, const PxuTableCell &cell)
{
    if (!cell.error.isEmpty())
        return errorPanel(QStringLiteral("Unknown exception:\n") + cell.error);
    switch (cell.kind) {
    case PxuTableCell::Kind::button: {
        auto *button = new QPushButton(cell.title);
        button->setObjectName(QStringLiteral("pxu_table_button"));
        if (!cell.icon.isEmpty())
            button->setIcon(ZelPxuIcon::icon(cell.icon));
        button->setStyleSheet(tonalStyle(button->palette()));
        button->setEnabled(cell.enabled);
        connect(button, &QPushButton::clicked, this,
                [this, data = tableButtonData(row.value, cell.column)] { submit(data); });
        return button;
    }
    case PxuTableCell::Kind::copy: {
        if (!cell.shown)
            return PxuBuilder::emptyBox();
        auto *button = new QPushButton(cell.title);
        button->setObjectName(QStringLiteral("pxu_table_copy"));
        button->setIcon(ZelPxuIcon::icon(QStringLiteral("copy"),
                                         button->palette().color(QPalette::ButtonText)));
        button->setStyleSheet(tonalStyle(button->palette()));
        connect(button, &QPushButton::clicked, this, [button, value = cell.copyValue] {
            QGuiApplication::clipboard()->setText(value);
            PlatformUtils::toast(button, QStringLiteral("Copied"));
        });
        return button;
    }
    case PxuTableCell::Kind::text:
        if (cell.title.isEmpty())
            return PxuBuilder::emptyBox();
        auto *text = new BbcodeWidget(cell.title);
        text->setObjectName(QStringLiteral("pxu_table_text"));
        text->setMinimumWidth(120);
        return text;
    }
    return PxuBuilder::emptyBox();
}

QWidget *PxuTableView::cell(int row, int column) const
{
    QLayoutItem *item = m_grid->itemAtPosition(row + 1, column + m_firstColumn);
    return item ? item->widget() : nullptr;
}

void PxuTableView::submit(const Json &buttonData)
{
    runActionSubmit(m_parent, *m_state, m_props->id, buttonData);
}

QSize PxuTableView::sizeHint() const
{
    const QSize inner = widget() ? widget()->sizeHint() : QSize();
    return {inner.width(), inner.height() + horizontalScrollBar()->sizeHint().height()};
}

QSize PxuTableView::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

std::unique_ptr<PxuWidgetBuilder> makeTableBuilder()
{
    return std::make_unique<TableBuilder>();
}

} // namespace pxu
