/*
 * Stacks the top bar, title, search field and filter chips into the header of a home list. Texts
 * are changed in place, but a change of chips replaces the whole chip row, using the tap handler
 * kept from construction and carrying the scroll position over.
 */
#include "screens/home/home_list_header.h"

#include "screens/home/home_search_field.h"
#include "screens/home/home_top_bar.h"
#include "screens/search/search_shortcut.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace zel {

// The tap handler is copied into the first chip row and also kept, because setChips() needs it for
// each row it builds later.
HomeListHeader::HomeListHeader(QString title, HomeTopBar *topBar, QString searchHint,
                               std::function<void()> onSearch, QList<EventChip> chips,
                               QString selectedKey, HomeFilterChips::TapHandler onChip,
                               QWidget *parent)
    : ZelWidget(parent)
    , m_topBar(topBar)
    , m_title(zelMakeLabel(title))
    , m_search(new HomeSearchField(std::move(searchHint), std::move(onSearch)))
    , m_chips(new HomeFilterChips(std::move(chips), std::move(selectedKey), onChip))
    , m_onChip(std::move(onChip))
{
    auto *body = new QWidget;
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(0, 0, 0, 8);
    m_column->setSpacing(0);
    m_column->addWidget(m_topBar);
    m_title->setContentsMargins(16, 4, 16, 12);
    m_title->setAccessibleDescription(QStringLiteral("heading"));
    m_column->addWidget(m_title);
    auto *searchBox = new QWidget;
    auto *searchLayout = new QVBoxLayout(searchBox);
    searchLayout->setContentsMargins(16, 4, 16, 12);
    searchLayout->addWidget(m_search);
    m_column->addWidget(searchBox);
    m_column->addWidget(m_chips);

    // Ctrl+K opens the search while the header is shown.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SearchShortcut(body));
}

void HomeListHeader::applyTheme()
{
    zelStyleLabel(m_title, zelText().displaySmall.withWeight(700), zel().textStrong);
}

void HomeListHeader::setTexts(const QString &title, const QString &searchHint)
{
    m_title->setText(title);
    m_search->setHint(searchHint);
}

void HomeListHeader::setChips(QList<EventChip> chips, QString selectedKey)
{
    // Read before the swap, while m_chips is still the old row.
    const int scrolled = m_chips->scrollArea()->horizontalScrollBar()->value();
    auto *next = new HomeFilterChips(std::move(chips), std::move(selectedKey), m_onChip);
    // Frees only the old layout item. The old row is hidden at once but deleted later, since a tap
    // on one of its pills may be what led here and that pill's code is still running.
    delete m_column->replaceWidget(m_chips, next);
    m_chips->hide();
    m_chips->deleteLater();
    m_chips = next;
    // Keep the row where the user left it, once the new row has been laid out.
    QTimer::singleShot(0, next, [next, scrolled] {
        // The scroll bar limits the value to its range, so a shorter row simply ends at its
        // maximum: 120 becomes 80 if that is as far as it goes. The timer is tied to the new row
        // and is dropped if that row is destroyed first.
        next->scrollArea()->horizontalScrollBar()->setValue(scrolled);
    });
}

} // namespace zel
