#pragma once

#include "screens/search/unified_search_controller.h"
#include "zel_widget.h"

#include <memory>
#include <optional>

class QLineEdit;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;

namespace zel {

class Clock;
class HomeFilterChips;
class KitSearchField;

// The search page: the query field with "Cancel", the scope chips, a thin
// progress line and a list that shows, by the controller's state, the recent
// searches, a loading placeholder, the results in sections, nothing found or
// an error. It owns one controller for the time it is shown; a hit opens on
// top of it and going back shows it as it was.
class UnifiedSearchScreen : public ZelWidget
{
    Q_OBJECT
public:
    // The session's source and the recent searches of the selected workspace.
    explicit UnifiedSearchScreen(SearchScope scope, QWidget *parent = nullptr);
    UnifiedSearchScreen(SearchScope scope, std::shared_ptr<UnifiedSearchSource> source,
                        std::shared_ptr<RecentSearchStore> store, Clock *clock = nullptr,
                        QWidget *parent = nullptr);
    ~UnifiedSearchScreen() override;

    UnifiedSearchController *controller() const { return m_search; }
    QLineEdit *queryField() const { return m_edit; }
    KitSearchField *searchField() const { return m_field; }
    HomeFilterChips *chips() const { return m_chips; }
    QProgressBar *progress() const { return m_progress; }
    QScrollArea *list() const { return m_scroll; }

    // The rows' hits in display order, as positions count them.
    int rowCount() const { return int(m_hits.size()); }

protected:
    void retranslate() override;
    void applyTheme() override;

private:
    void onChanged();
    void rebuildChips();
    void rebuildContent();
    QWidget *buildRecent();
    QWidget *buildResults();
    QWidget *buildSection(SearchScope scope, int hitCount, int shown, QList<QWidget *> rows);
    QWidget *personRow(const ZelUser &user, int position);
    QWidget *eventRow(const std::shared_ptr<ZelActor> &actor, int position);
    QWidget *chatRow(const std::shared_ptr<ZelActor> &actor, int position);
    void openHit(SearchHit hit, int position);
    void close();

    UnifiedSearchController *m_search;
    QLineEdit *m_edit;
    KitSearchField *m_field;
    QVBoxLayout *m_chipsBox;
    HomeFilterChips *m_chips = nullptr;
    QProgressBar *m_progress;
    QWidget *m_progressStrip;
    QScrollArea *m_scroll;
    QWidget *m_cancel;
    QList<SearchHit> m_hits;
    std::optional<SearchScope> m_seenScope;
    std::optional<QString> m_seenQuery;
    // What the list's content was built from: a change that leaves it alike
    // (a hit saved to the recent searches while results show) keeps the rows
    // and the scroll position.
    struct Built
    {
        SearchStatus status = SearchStatus::idle;
        SearchResults results;
        QStringList recent;
        bool operator==(const Built &) const = default;
    };
    std::optional<Built> m_built;
    Built contentSource() const;
};

} // namespace zel
