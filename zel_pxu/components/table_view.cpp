/*
 * Lays out a table by hand inside a scroll area that scrolls sideways only. The constructor sorts
 * each cell into painted text or a child widget, and layoutCells() then works out the positions
 * that painting, hit tests and cellRect() share. Entry 0 of the row arrays is the header, so body
 * row r is found at r + 1. Clicks on a row box, on the content or on markup text end in
 * clickRow(), while a button cell calls submit() directly with its own data. The builder hands
 * back a kept view when nothing it shows has changed.
 */
#include "components/table_view.h"

#include "components/bbcode_widget.h"
#include "components/pxu_components.h"
#include "utils/simple_markup.h"
#include "widgets/platform_utils.h"
#include "widgets/pxu_actions.h"
#include "widgets/zel_pxu_icon.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <optional>

namespace pxu {

namespace {
constexpr int kColumnGap = 16;
constexpr int kRowGap = 8;
// A text cell as the label component shows it: its document's margin (none),
// the base font size, and the widths it takes before it wraps.
constexpr int kTextMargin = 0;
constexpr int kTextPixels = 24;
constexpr int kMinTextWidth = 120;
constexpr int kMaxTextWidth = 300;

// One style sheet for every button of the table (per button it costs more
// than the button itself).
QString tonalStyle(const QPalette &pal)
{
    // The selectors match object names, so makeCell() must go on setting these two names for its
    // buttons to get this look.
    return QStringLiteral("QPushButton#pxu_table_button, QPushButton#pxu_table_copy { "
                          "background: %1; color: %2; border: none; border-radius: 8px; "
                          "padding: 6px 12px; } "
                          "QPushButton#pxu_table_button:disabled { color: %3; }")
        .arg(pal.color(QPalette::Midlight).name(), pal.color(QPalette::ButtonText).name(),
             pal.color(QPalette::Disabled, QPalette::ButtonText).name());
}

// Text that BBCode rendering would show unchanged (no tag, no HTML), so it
// can be painted as plain text.
bool isPlain(const QString &title)
{
    // The test is coarse: "a [b" fails it too. That costs only time, since the constructor then
    // tries the simple markup and at last a widget.
    for (QChar c : title)
        if (c == QLatin1Char('[') || c == QLatin1Char('<') || c == QLatin1Char('&'))
            return false;
    return true;
}

// The plain text as rich text would lay it out: line breaks kept, runs of
// other white space shown as one blank.
QString shownText(const QString &title)
{
    // The split must come first, because simplified() would turn line breaks into blanks as well.
    // "a  b\n c" becomes "a b\nc".
    QStringList lines = title.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = line.simplified();
    return lines.join(QLatin1Char('\n'));
}

// The style runs of a painted cell as the layout's formats.
QList<QTextLayout::FormatRange> formatsOf(const QList<SimpleMarkup::Run> &runs)
{
    QList<QTextLayout::FormatRange> out;
    for (const SimpleMarkup::Run &run : runs) {
        QTextLayout::FormatRange range;
        // Positions are taken over unchanged, so the text given to the layout must match the run
        // text character for character.
        range.start = run.start;
        range.length = run.length;
        if (run.bold)
            range.format.setFontWeight(QFont::Bold);
        if (run.italic)
            range.format.setFontItalic(true);
        if (run.underline)
            range.format.setFontUnderline(true);
        out.append(range);
    }
    return out;
}

// A styled text laid out at width (no limit when width < 0): its widest line
// and its height.
QSizeF layOut(QTextLayout &layout, qreal width)
{
    // The lines stay in the layout after measuring, so the last call for a cell also fixes how
    // paintCells() draws it.
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(width < 0 ? QTextOption::NoWrap : QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    qreal widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Even without wrapping a line needs a width, so it gets one far beyond a usual text. The
        // natural width read below is that of the text alone.
        line.setLineWidth(width < 0 ? 1e6 : width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return {widest, y};
}

class TableBuilder : public PxuWidgetBuilder
{
public:
    std::shared_ptr<PropsBase> props(const Json &map) const override { return readTableProps(map); }
    QWidget *build(ZelPxuState &state, const ZelPxuParent &parent,
                   const std::shared_ptr<PropsBase> &base) const override
    {
        auto p = std::static_pointer_cast<TableProps>(base);
        // Table "t1" in section "s" without a form gets the key "table\n\ns\nt1". The line breaks
        // keep the three parts apart.
        const QString key =
            QStringLiteral("table\n%1\n%2\n%3")
                .arg(parent.form ? parent.form->formId() : QString(), parent.sectionId, p->id);
        // This comes before the body is read, so a kept table skips both the reading and the
        // layout.
        if (PxuTableView *kept = PxuTableView::takeKept(state, key, parent, p))
            return kept;
        // A malformed body fails the whole table: the error panel takes its place.
        PxuTableModel model = PxuTableModel::read(p->head, p->body);
        auto *view = new PxuTableView(state, parent, p, std::move(model));
        PxuTableView::remember(state, key, view);
        return view;
    }
};
} // namespace

// The table's content: paints the text cells, holds the other cells, and
// turns a click anywhere on a clickable row into that row's submit.
class PxuTableView::Content : public QWidget
{
public:
    explicit Content(PxuTableView *view)
        : m_view(view)
    {
        setObjectName(QStringLiteral("pxu_table_grid"));
    }
    // Set at the end of layoutCells(). Both size hints return it, so the content is not squeezed
    // and a narrow viewport scrolls instead.
    QSize natural;

protected:
    QSize sizeHint() const override { return natural; }
    QSize minimumSizeHint() const override { return natural; }
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        m_view->paintCells(painter, event->rect());
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // Another button stores -1, which no release can match.
        m_view->m_pressedRow =
            event->button() == Qt::LeftButton ? m_view->rowAt(event->position().toPoint().y()) : -1;
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const int row = m_view->rowAt(event->position().toPoint().y());
        // Press and release must fall on the same row, so a drag from row 2 to row 3 submits
        // nothing.
        const bool same =
            event->button() == Qt::LeftButton && row >= 0 && row == m_view->m_pressedRow;
        // Cleared before the click is handled, so no old press is left while the submit runs.
        m_view->m_pressedRow = -1;
        if (same)
            m_view->clickRow(row);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        const int row = m_view->rowAt(event->position().toPoint().y());
        if (row >= 0 && m_view->m_model.rows[size_t(row)].clickable)
            setCursor(Qt::PointingHandCursor);
        else
            unsetCursor();
    }

private:
    PxuTableView *m_view;
};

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
    // The content grows with a wider viewport but stops shrinking at the minimum size set by
    // layoutCells().
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // There is no vertical bar because sizeHint() asks for the full height of the table.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The table sits on the page's own background.
    viewport()->setAutoFillBackground(false);
    if (m_model.rows.size() > size_t(kMaxRows)) {
        pxuLog(QStringLiteral("[PXU][table] id=%1 builds the first %2 of %3 rows")
                   .arg(m_props->id)
                   .arg(kMaxRows)
                   .arg(m_model.rows.size()));
        // Cut before boxes and cells are made, so the per-row arrays all have the length of the
        // model's rows.
        m_model.rows.resize(size_t(kMaxRows));
    }
    m_content = new Content(this);
    m_content->setStyleSheet(tonalStyle(palette()));
    // This one font serves both measuring and painting; if the two differed, text would not fit
    // its cell.
    m_textFont = font();
    m_textFont.setPixelSize(kTextPixels);
    bool anyClickable = false;
    for (const PxuTableRow &row : m_model.rows)
        anyClickable = anyClickable || row.clickable;
    // Without tracking, move events arrive only while a button is held, and the hand cursor would
    // not appear on hovering.
    m_content->setMouseTracking(anyClickable);
    for (const Json &column : m_model.columns) {
        auto *head = new QLabel(readTextForm(column, "title"), m_content);
        head->setObjectName(QStringLiteral("pxu_table_head"));
        head->setTextFormat(Qt::PlainText);
        QFont f = head->font();
        f.setBold(true);
        head->setFont(f);
        m_heads.push_back(head);
    }
    m_rowBoxes.reserve(m_model.rows.size());
    m_cells.reserve(m_model.rows.size());
    for (size_t r = 0; r < m_model.rows.size(); ++r) {
        const PxuTableRow &row = m_model.rows[r];
        QCheckBox *box = nullptr;
        if (row.clickable) {
            // Rows are never marked selected, so every tap submits again.
            box = new QCheckBox(m_content);
            box->setObjectName(QStringLiteral("pxu_table_row_box"));
            box->setAccessibleName(QStringLiteral("Row %1").arg(textForm(row.value)));
            // Unchecking from code does not emit clicked, so the handler does not call itself. The
            // row is captured by its index, which holds as long as the rows are not reordered.
            connect(box, &QCheckBox::clicked, this, [this, box, r] {
                box->setChecked(false);
                clickRow(int(r));
            });
            // Stays 0 when no row is clickable, and layoutCells() then reserves no space on the
            // left.
            m_boxWidth = std::max(m_boxWidth, box->sizeHint().width());
        }
        // Rows that are not clickable add a null, which keeps the index equal to the row number.
        m_rowBoxes.push_back(box);
        std::vector<Cell> cells;
        cells.reserve(row.cells.size());
        for (const PxuTableCell &cell : row.cells) {
            Cell out;
            // A text cell with an error does not count as text here, so makeCell() can show its
            // error panel.
            const bool text = cell.kind == PxuTableCell::Kind::text && cell.error.isEmpty();
            if (text && isPlain(cell.title)) {
                out.text = shownText(cell.title);
            } else if (std::optional<SimpleMarkup> simple;
                       text && (simple = readSimpleMarkup(cell.title))) {
                out.text = simple->text;
                out.formats = formatsOf(simple->runs);
            } else {
                // May be null for a copy cell that is not shown; the cell then has neither text
                // nor widget and stays blank.
                out.widget = makeCell(row, cell);
            }
            cells.push_back(std::move(out));
        }
        m_cells.push_back(std::move(cells));
    }
    // The layout must run before setWidget(), so that the scroll area meets a content with its
    // final size.
    layoutCells();
    setWidget(m_content);
    // setWidget() switches the background fill on, so it can only be switched off afterwards.
    m_content->setAutoFillBackground(false);
}

PxuTableView::~PxuTableView() = default;

QWidget *PxuTableView::makeCell(const PxuTableRow &row, const PxuTableCell &cell)
{
    QWidget *out = nullptr;
    // An error wins over the kind of the cell.
    if (!cell.error.isEmpty()) {
        out = errorPanel(QStringLiteral("Unknown exception:\n") + cell.error);
    } else if (cell.kind == PxuTableCell::Kind::button) {
        auto *button = new QPushButton(buttonText(cell.title));
        button->setObjectName(QStringLiteral("pxu_table_button"));
        if (!cell.icon.isEmpty())
            button->setIcon(ZelPxuIcon::icon(cell.icon));
        button->setEnabled(cell.enabled);
        // The data is built now and held by the handler, so a click does not look at the row
        // again.
        connect(button, &QPushButton::clicked, this,
                [this, data = tableButtonData(row.value, cell.column)] { submit(data); });
        out = button;
    } else if (cell.kind == PxuTableCell::Kind::copy) {
        if (!cell.shown)
            return nullptr;
        auto *button = new QPushButton(buttonText(cell.title));
        button->setObjectName(QStringLiteral("pxu_table_copy"));
        button->setIcon(
            ZelPxuIcon::icon(QStringLiteral("copy"), palette().color(QPalette::ButtonText)));
        connect(button, &QPushButton::clicked, this, [button, value = cell.copyValue] {
            QGuiApplication::clipboard()->setText(value);
            PlatformUtils::toast(button, QStringLiteral("Copied"));
        });
        out = button;
    } else {
        // Markup: rendered as the label component renders it, links and all.
        auto *text = new BbcodeWidget(cell.title);
        text->setObjectName(QStringLiteral("pxu_table_text"));
        text->setMinimumWidth(kMinTextWidth);
        // Mouse events on the text go to its viewport and not to the content widget, so the row
        // click has to be caught there.
        if (row.clickable)
            text->viewport()->installEventFilter(this);
        out = text;
    }
    // The content becomes the owner here, for each kind of cell at once.
    out->setParent(m_content);
    return out;
}

// Works in passes that depend on each other: natural widths give the column widths, these give the
// wrapped heights and so the row positions, and only then are the widgets placed. Cells beyond the
// number of columns are skipped.
void PxuTableView::layoutCells()
{
    const QFontMetrics fm(m_textFont);
    const size_t columns = m_model.columns.size();
    const auto textWidth = [&fm](const QString &text) {
        int widest = 0;
        for (const QStringView line : QStringView(text).split(QLatin1Char('\n')))
            widest = std::max(widest, fm.horizontalAdvance(line.toString()));
        // A text 80 wide gets 120, one of 200 keeps its width and one of 450 gets 300 and wraps.
        return std::clamp(widest + 2 * kTextMargin, kMinTextWidth, kMaxTextWidth);
    };
    m_columnWidth.assign(columns, 0);
    for (size_t c = 0; c < columns; ++c)
        m_columnWidth[c] = m_heads[c]->sizeHint().width();
    for (std::vector<Cell> &row : m_cells) {
        for (size_t c = 0; c < row.size() && c < columns; ++c) {
            Cell &cell = row[c];
            if (!cell.formats.isEmpty()) {
                QString text = cell.text;
                // A text layout breaks lines at the separator character and not at '\n'. One
                // character replaces one, so the format ranges still fit.
                text.replace(QLatin1Char('\n'), QChar::LineSeparator);
                cell.layout = std::make_unique<QTextLayout>(text, m_textFont);
                cell.layout->setFormats(cell.formats);
                // Rounded up, since a column a fraction too narrow would wrap the last word.
                const int natural = int(std::ceil(layOut(*cell.layout, -1).width()));
                cell.size.setWidth(
                    std::clamp(natural + 2 * kTextMargin, kMinTextWidth, kMaxTextWidth));
            } else if (!cell.text.isEmpty())
                cell.size.setWidth(textWidth(cell.text));
            else if (qobject_cast<BbcodeWidget *>(cell.widget))
                cell.size.setWidth(kMaxTextWidth);
            else if (cell.widget)
                cell.size = cell.widget->sizeHint();
            // With a head of 90 and cells of 120 and 200 the column becomes 200 wide.
            m_columnWidth[c] = std::max(m_columnWidth[c], cell.size.width());
        }
    }
    m_columnX.assign(columns, 0);
    // With a box 20 wide and columns of 120 and 200, the columns start at 36 and 172 and x ends at
    // 372.
    int x = m_boxWidth > 0 ? m_boxWidth + kColumnGap : 0;
    for (size_t c = 0; c < columns; ++c) {
        m_columnX[c] = x;
        x += m_columnWidth[c] + (c + 1 < columns ? kColumnGap : 0);
    }

    m_rowY.assign(m_cells.size() + 1, 0);
    m_rowHeight.assign(m_cells.size() + 1, 0);
    for (QWidget *head : m_heads)
        m_rowHeight[0] = std::max(m_rowHeight[0], head->sizeHint().height());
    int y = m_rowHeight[0] + kRowGap;
    for (size_t r = 0; r < m_cells.size(); ++r) {
        std::vector<Cell> &row = m_cells[r];
        // A clickable row is at least as high as its box, even when its cells are empty.
        int height = m_rowBoxes[r] ? m_rowBoxes[r]->sizeHint().height() : 0;
        for (size_t c = 0; c < row.size() && c < columns; ++c) {
            Cell &cell = row[c];
            const int width = m_columnWidth[c];
            if (cell.layout) {
                // Laid out again at the final column width, which may be more than the cell asked
                // for; these are the lines that get drawn.
                const qreal height = layOut(*cell.layout, width - 2 * kTextMargin).height();
                cell.size.setHeight(int(std::ceil(height)) + 2 * kTextMargin);
            } else if (!cell.text.isEmpty()) {
                const int inner = width - 2 * kTextMargin;
                // One line break means two lines. A width of exactly kMaxTextWidth may have been
                // cut down from a longer text, so such a cell is wrapped to be measured below.
                const int lines = int(cell.text.count(QLatin1Char('\n'))) + 1;
                // Only a text wider than its column needs to be wrapped to be measured.
                const int textHeight =
                    cell.size.width() < kMaxTextWidth && cell.size.width() <= width
                        ? lines * fm.lineSpacing()
                        : fm.boundingRect(QRect(0, 0, inner, 1 << 20), Qt::TextWordWrap, cell.text)
                              .height();
                cell.size.setHeight(textHeight + 2 * kTextMargin);
            } else if (cell.widget && cell.widget->hasHeightForWidth()) {
                cell.size = QSize(width, cell.widget->heightForWidth(width));
            } else if (cell.widget) {
                cell.size.setWidth(std::min(cell.size.width(), width));
            }
            height = std::max(height, cell.size.height());
        }
        // With a header of 20 and rows of 30 and 40, the rows start at 28 and 66 and the bottom is
        // at 106.
        m_rowY[r + 1] = y;
        m_rowHeight[r + 1] = height;
        y += height + kRowGap;
    }
    // Takes back the gap added after the last row; without rows only the header counts.
    const int bottom = m_cells.empty() ? m_rowHeight[0] : y - kRowGap;

    for (size_t c = 0; c < columns; ++c)
        m_heads[c]->setGeometry(m_columnX[c], 0, m_columnWidth[c], m_rowHeight[0]);
    for (size_t r = 0; r < m_cells.size(); ++r) {
        const int top = m_rowY[r + 1];
        const int height = m_rowHeight[r + 1];
        if (QCheckBox *box = m_rowBoxes[r]) {
            const QSize s = box->sizeHint();
            box->setGeometry(0, top + (height - s.height()) / 2, s.width(), s.height());
        }
        for (size_t c = 0; c < m_cells[r].size() && c < columns; ++c) {
            const Cell &cell = m_cells[r][c];
            if (cell.widget)
                cell.widget->setGeometry(m_columnX[c], top + (height - cell.size.height()) / 2,
                                         cell.size.width(), cell.size.height());
        }
    }
    m_content->natural = QSize(x, bottom);
    // This minimum is what makes the scroll area scroll instead of shrinking the content.
    m_content->setMinimumSize(m_content->natural);
    m_content->updateGeometry();
}

void PxuTableView::paintCells(QPainter &painter, const QRect &area) const
{
    painter.setFont(m_textFont);
    painter.setPen(palette().color(QPalette::Text));
    // The first row that reaches into the area; rows lie in order.
    auto it = std::upper_bound(m_rowY.begin() + 1, m_rowY.end(), area.top());
    // One step back leads to the row that starts at or above the area, a second one skips the
    // header entry. With starts 0, 28 and 66, a top of 50 gives row 0; a top of 10 would give -1
    // and is raised to 0.
    size_t r = size_t(std::max<std::ptrdiff_t>(0, (it - m_rowY.begin()) - 2));
    for (; r < m_cells.size() && m_rowY[r + 1] <= area.bottom(); ++r) {
        const std::vector<Cell> &row = m_cells[r];
        for (size_t c = 0; c < row.size() && c < m_columnX.size(); ++c) {
            // Cells with a widget have no text and draw themselves.
            if (row[c].text.isEmpty())
                continue;
            const QRect box(m_columnX[c], m_rowY[r + 1], m_columnWidth[c], m_rowHeight[r + 1]);
            if (const QTextLayout *layout = row[c].layout.get()) {
                // The layout draws from its top edge, so the vertical centring is done here.
                const int top = box.top() + (box.height() - row[c].size.height()) / 2;
                layout->draw(&painter, QPointF(box.left() + kTextMargin, top + kTextMargin));
                continue;
            }
            painter.drawText(box.adjusted(kTextMargin, kTextMargin, -kTextMargin, -kTextMargin),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, row[c].text);
        }
    }
}

int PxuTableView::rowAt(int y) const
{
    // The last row that starts at or above y; a row's band reaches half the
    // gap to each neighbour.
    if (m_rowY.size() < 2)
        return -1;
    // With rows of 30 at 28 and 40 at 66, y = 24 already hits row 0, and y = 62, the middle of the
    // gap, goes to row 1.
    const auto it = std::upper_bound(m_rowY.begin() + 1, m_rowY.end(), y + kRowGap / 2);
    if (it == m_rowY.begin() + 1)
        return -1;
    const size_t index = size_t(it - m_rowY.begin()) - 1;
    // In the same table y = 111 lies below 66 + 40 + 4 and hits no row.
    if (y > m_rowY[index] + m_rowHeight[index] + kRowGap / 2)
        return -1;
    return int(index) - 1;
}

void PxuTableView::clickRow(int row)
{
    // Callers pass the result of rowAt() unchecked, so -1 and rows that are not clickable have to
    // be stopped here.
    if (row < 0 || size_t(row) >= m_model.rows.size() || !m_model.rows[size_t(row)].clickable)
        return;
    submit(tableRowData(m_model.rows[size_t(row)].value));
}

bool PxuTableView::eventFilter(QObject *watched, QEvent *event)
{
    // A click on the text of a markup cell in a clickable row (not on one of
    // its links, not the end of a selection) is a click on the row.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *viewport = qobject_cast<QWidget *>(watched);
        auto *text = viewport ? qobject_cast<BbcodeWidget *>(viewport->parentWidget()) : nullptr;
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (text && mouse->button() == Qt::LeftButton &&
            text->anchorAt(mouse->position().toPoint()).isEmpty() &&
            !text->textCursor().hasSelection()) {
            // rowAt() expects content coordinates, while the event counts from the corner of the
            // text's viewport.
            const QPoint at = viewport->mapTo(m_content, mouse->position().toPoint());
            clickRow(rowAt(at.y()));
        }
    }
    // The event is passed on in any case: the scroll area watches its content through this filter
    // too.
    return QScrollArea::eventFilter(watched, event);
}

QCheckBox *PxuTableView::rowBox(int row) const
{
    return row >= 0 && size_t(row) < m_rowBoxes.size() ? m_rowBoxes[size_t(row)] : nullptr;
}

QWidget *PxuTableView::cell(int row, int column) const
{
    if (row < 0 || size_t(row) >= m_cells.size() || column < 0 ||
        size_t(column) >= m_cells[size_t(row)].size())
        return nullptr;
    // Null for a painted cell as well; its text comes from cellText().
    return m_cells[size_t(row)][size_t(column)].widget;
}

QString PxuTableView::cellText(int row, int column) const
{
    if (row < 0 || size_t(row) >= m_cells.size() || column < 0 ||
        size_t(column) >= m_cells[size_t(row)].size())
        return {};
    return m_cells[size_t(row)][size_t(column)].text;
}

QList<QTextLayout::FormatRange> PxuTableView::cellFormats(int row, int column) const
{
    if (row < 0 || size_t(row) >= m_cells.size() || column < 0 ||
        size_t(column) >= m_cells[size_t(row)].size())
        return {};
    // Empty for plain text and for cells with a widget.
    return m_cells[size_t(row)][size_t(column)].formats;
}

PxuTableView *PxuTableView::takeKept(ZelPxuState &state, const QString &key,
                                     const ZelPxuParent &parent,
                                     const std::shared_ptr<TableProps> &props)
{
    const auto found = state.keptViews.find(key);
    if (found == state.keptViews.end())
        return nullptr;
    // Taken at most once per build: a second table of the same key builds its own.
    auto *view = qobject_cast<PxuTableView *>(found->second.view.data());
    // An equal build number means the view was made or taken in this same build and is already in
    // use.
    if (!view || found->second.build == state.build)
        return nullptr;
    if (view->m_parent.form != parent.form || view->m_parent.sectionId != parent.sectionId ||
        view->m_props->id != props->id || view->m_props->head != props->head ||
        view->m_props->body != props->body)
        return nullptr;
    // Marks the view as taken for this build.
    found->second.build = state.build;
    // Detached from its old parent, so that it is not deleted together with it.
    view->setParent(nullptr);
    // Later submits must go through the new parent, since submit() reads m_parent at the time of
    // the click.
    view->m_parent = parent;
    view->m_props = props;
    // A press begun before the rebuild must not turn into a click.
    view->m_pressedRow = -1;
    return view;
}

void PxuTableView::remember(ZelPxuState &state, const QString &key, PxuTableView *view)
{
    // Replaces an earlier view of the same key, so the one built last is kept.
    state.keptViews[key] = {view, state.build};
}

QRect PxuTableView::cellRect(int row, int column) const
{
    // The column is checked against the columns and not the row's cells, so a short row still
    // gives a rectangle for a cell it lacks.
    if (row < 0 || size_t(row) >= m_cells.size() || column < 0 ||
        size_t(column) >= m_columnX.size())
        return {};
    return {m_columnX[size_t(column)], m_rowY[size_t(row) + 1], m_columnWidth[size_t(column)],
            m_rowHeight[size_t(row) + 1]};
}

void PxuTableView::submit(const Json &buttonData)
{
    runActionSubmit(m_parent, *m_state, m_props->id, buttonData);
}

QSize PxuTableView::sizeHint() const
{
    // The bar's height is added whether it shows or not, so that it does not cover the last row.
    return {m_content->natural.width(),
            m_content->natural.height() + horizontalScrollBar()->sizeHint().height()};
}

QSize PxuTableView::minimumSizeHint() const
{
    // The width may shrink to nothing, since the table scrolls sideways, but the height may not.
    return {0, sizeHint().height()};
}

std::unique_ptr<PxuWidgetBuilder> makeTableBuilder()
{
    return std::make_unique<TableBuilder>();
}

} // namespace pxu
