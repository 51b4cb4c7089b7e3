/*
 * Lays a searchable list of options over a window and reports the outcome through a callback. The
 * list is thrown away and rebuilt by refill() from the options, the search text and the working
 * set whenever one of the last two changes. With a single choice a row click ends the page at
 * once; with several it only toggles the working set, which a button later hands back. Row choice,
 * buttons and Escape all end in finish(), which calls the callback at most once.
 */
#include "components/pxu_picker_page.h"

#include "core/pxu_choice_model.h"
#include "widgets/zel_pxu_icon.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace pxu {

namespace {
// A row's icon (the single choice's check mark) at the end of the row, after
// the title.
class TrailingMarkDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base class fills in text, icon and check state from the index; the lines after it
        // only move the icon.
        QStyledItemDelegate::initStyleOption(option, index);
        option->decorationPosition = QStyleOptionViewItem::Right;
        option->decorationAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }
};
} // namespace

namespace {
// The option's value travels with its row under this role, so rows with equal titles can still be
// told apart.
constexpr int kValueRole = Qt::UserRole + 1;
} // namespace

PxuPickerPage *PxuPickerPage::open(QWidget *anchor, const QString &title,
                                   const QList<PxuOption> &visibleOptions,
                                   const QStringList &current, bool multi, Result result)
{
    // Without an anchor the page has no parent and becomes a window of its own.
    QWidget *window = anchor ? anchor->window() : nullptr;
    auto *page =
        new PxuPickerPage(window, title, visibleOptions, current, multi, std::move(result));
    page->show();
    page->raise();
    // Unhandled keys travel from the focus widget up through its parents, so focus must lie inside
    // the page for Escape to reach keyPressEvent.
    page->m_search->setFocus();
    return page;
}

PxuPickerPage::PxuPickerPage(QWidget *window, const QString &title, const QList<PxuOption> &options,
                             const QStringList &current, bool multi, Result result)
    : QWidget(window)
    , m_options(options)
    , m_set(current)
    , m_multi(multi)
    , m_result(std::move(result))
{
    setObjectName(multi ? QStringLiteral("pxu_multiselect_screen")
                        : QStringLiteral("pxu_select_screen"));
    // The close() in finish() thereby also disposes of the page, so callers must not keep a plain
    // pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    if (window) {
        // A child is placed in its parent's coordinates, hence rect() and not geometry(). The
        // event filter repeats this when the window is resized.
        setGeometry(window->rect());
        window->installEventFilter(this);
    }
    const QColor text = palette().color(QPalette::WindowText);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // App bar: back, title, "Done" for several values.
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    auto *backButton = new QToolButton(this);
    backButton->setObjectName(QStringLiteral("pxu_picker_back"));
    backButton->setIcon(ZelPxuIcon::icon(QStringLiteral("arrow_back"), text));
    backButton->setAccessibleName(QStringLiteral("Back"));
    backButton->setAutoRaise(true);
    connect(backButton, &QToolButton::clicked, this, &PxuPickerPage::back);
    bar->addWidget(backButton);
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setTextFormat(Qt::PlainText);
    QFont f = titleLabel->font();
    f.setPixelSize(20);
    titleLabel->setFont(f);
    bar->addWidget(titleLabel, 1);
    // With a single choice m_done and m_selected stay null, and code using them has to test for
    // that.
    if (multi) {
        m_done = new QPushButton(QStringLiteral("Done"), this);
        m_done->setObjectName(QStringLiteral("pxu_picker_done"));
        m_done->setFlat(true);
        connect(m_done, &QPushButton::clicked, this, [this] { finish(m_set); });
        bar->addWidget(m_done);
    }
    layout->addLayout(bar);

    // The search band, 56 high.
    auto *band = new QWidget(this);
    band->setFixedHeight(56);
    auto *bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(12, 8, 12, 8);
    m_search = new QLineEdit(band);
    m_search->setObjectName(QStringLiteral("pxu_picker_search"));
    m_search->setPlaceholderText(QStringLiteral("Search…"));
    m_search->addAction(ZelPxuIcon::icon(QStringLiteral("search"), text),
                        QLineEdit::LeadingPosition);
    m_search->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid palette(mid); border-radius: 8px; "
                       "background: palette(alternate-base); padding: 4px; }"));
    QAction *clear = m_search->addAction(ZelPxuIcon::icon(QStringLiteral("close"), text),
                                         QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("pxu_picker_clear"));
    clear->setVisible(false);
    connect(clear, &QAction::triggered, m_search, &QLineEdit::clear);
    connect(m_search, &QLineEdit::textChanged, this, [this, clear](const QString &q) {
        // A query of blanks alone counts as empty here, so the clear button stays hidden.
        clear->setVisible(!q.trimmed().isEmpty());
        refill();
    });
    bandLayout->addWidget(m_search);
    layout->addWidget(band);

    // The body: the list, or "Nothing found" in the centre.
    auto *body = new QWidget(this);
    auto *stack = new QStackedLayout(body);
    // In this mode the layout does not pick one page to show; refill() decides the visibility of
    // the list and the label itself.
    stack->setStackingMode(QStackedLayout::StackAll);
    m_list = new QListWidget(body);
    // The view does not take ownership of its delegate, so the list is made its parent.
    m_list->setItemDelegate(new TrailingMarkDelegate(m_list));
    {
        // The chosen row on a light tint, so that its check mark (in the
        // primary colour) stands out; its text stays the text colour.
        QPalette tinted = m_list->palette();
        QColor tint = palette().color(QPalette::Highlight);
        tint.setAlphaF(0.12);
        tinted.setColor(QPalette::Highlight, tint);
        tinted.setColor(QPalette::HighlightedText, tinted.color(QPalette::Text));
        m_list->setPalette(tinted);
    }
    m_list->setObjectName(QStringLiteral("pxu_picker_list"));
    m_list->setFrameShape(QFrame::NoFrame);
    connect(m_list, &QListWidget::itemClicked, this, &PxuPickerPage::rowClicked);
    m_nothing = new QLabel(QStringLiteral("Nothing found"), body);
    m_nothing->setObjectName(QStringLiteral("pxu_picker_nothing"));
    m_nothing->setAlignment(Qt::AlignCenter);
    stack->addWidget(m_list);
    stack->addWidget(m_nothing);
    layout->addWidget(body, 1);

    if (multi) {
        m_selected = new QPushButton(this);
        m_selected->setObjectName(QStringLiteral("pxu_picker_selected"));
        connect(m_selected, &QPushButton::clicked, this, [this] { finish(m_set); });
        auto *bottom = new QHBoxLayout;
        bottom->setContentsMargins(16, 8, 16, 16);
        bottom->addStretch();
        bottom->addWidget(m_selected);
        layout->addLayout(bottom);
    }
    // Needs the list, the label and the button for several values, so it runs once they are all
    // set up.
    refill();
}

QStringList PxuPickerPage::shownTitles() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        out << m_list->item(i)->text();
    return out;
}

// Choices live in m_set as values and not in the rows, so an option filtered out by the search
// stays chosen and shows its mark again when it reappears.
void PxuPickerPage::refill()
{
    m_list->clear();
    const QColor primary = palette().color(QPalette::Highlight);
    for (const PxuOption &o : PxuChoiceModel::search(m_options, m_search->text())) {
        auto *item = new QListWidgetItem(o.title, m_list);
        item->setData(kValueRole, o.value);
        // Rows are not made checkable by the user: the box is only a picture of m_set, and the
        // toggle happens in rowClicked(). Otherwise a click on the box could change it twice.
        Qt::ItemFlags flags = o.disabled() ? Qt::NoItemFlags : Qt::ItemIsEnabled;
        if (m_multi) {
            item->setCheckState(m_set.contains(o.value) ? Qt::Checked : Qt::Unchecked);
        } else if (m_set.contains(o.value)) {
            item->setIcon(ZelPxuIcon::icon(QStringLiteral("check"), primary));
            // Only the chosen row can be selected, so the tint cannot pass to another row.
            flags |= Qt::ItemIsSelectable;
        }
        item->setFlags(flags);
        item->setSelected(!m_multi && m_set.contains(o.value));
        item->setSizeHint(QSize(0, 44));
    }
    m_nothing->setVisible(m_list->count() == 0);
    m_list->setVisible(m_list->count() > 0);
    if (m_selected) {
        // Counts the whole working set, not the visible rows: with three values chosen and one
        // matching the search it still reads "Selected: 3".
        m_selected->setText(QStringLiteral("Selected: %1").arg(m_set.size()));
        m_selected->setVisible(!m_set.isEmpty());
    }
}

void PxuPickerPage::rowClicked(QListWidgetItem *item)
{
    // Disabled options carry no flags at all, so clicks on them end here.
    if (!item || !(item->flags() & Qt::ItemIsEnabled))
        return;
    // Copied out first, because refill() clears the list and so deletes the item.
    const QString value = item->data(kValueRole).toString();
    if (!m_multi) {
        finish(QStringList{value});
        return;
    }
    m_set = PxuChoiceModel::toggled(m_set, value);
    refill();
}

void PxuPickerPage::back()
{
    // An empty optional means the page was left without a choice, which differs from an empty
    // list, the result of confirming with nothing chosen.
    finish(std::nullopt);
}

void PxuPickerPage::finish(std::optional<QStringList> value)
{
    if (m_finished)
        return;
    // Set before the callback runs, so a call back into this page from there, or a second click,
    // has no further effect.
    m_finished = true;
    // Moved into a local so that the call below no longer depends on the page, which close() has
    // marked for deletion.
    Result result = std::move(m_result);
    close();
    if (result)
        result(std::move(value));
}

bool PxuPickerPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The resize is only observed; passing it on lets the window handle it as usual.
    return QWidget::eventFilter(watched, event);
}

void PxuPickerPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Returning without the base call leaves the event accepted, so Escape does not travel on
        // to the window underneath.
        back();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace pxu
