#pragma once

#include "screens/home/home_filter_chips.h"
#include "zel_widget.h"

#include <functional>

class QLabel;
class QVBoxLayout;

namespace zel {

class HomeSearchField;
class HomeTopBar;
class SearchShortcut;

// The header above a home list: top bar, large title, the search field and the
// filter chips. It holds no state; its owner gives every value and action.
class HomeListHeader : public ZelWidget
{
    Q_OBJECT
public:
    HomeListHeader(QString title, HomeTopBar *topBar, QString searchHint,
                   std::function<void()> onSearch, QList<EventChip> chips, QString selectedKey,
                   HomeFilterChips::TapHandler onChip, QWidget *parent = nullptr);

    HomeTopBar *topBar() const { return m_topBar; }
    QLabel *titleLabel() const { return m_title; }
    HomeSearchField *searchField() const { return m_search; }
    HomeFilterChips *chipRow() const { return m_chips; }

    // Shows another set of chips or selection; the old row goes once the
    // current event (a tap on one of its pills) is over.
    void setChips(QList<EventChip> chips, QString selectedKey);
    // The title and the search field's hint, in another language.
    void setTexts(const QString &title, const QString &searchHint);

protected:
    void applyTheme() override;

private:
    QVBoxLayout *m_column;
    HomeTopBar *m_topBar;
    QLabel *m_title;
    HomeSearchField *m_search;
    HomeFilterChips *m_chips;
    HomeFilterChips::TapHandler m_onChip;
};

} // namespace zel
