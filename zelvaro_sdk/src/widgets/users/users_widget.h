#pragma once

#include "core/services/load_data_service.h"
#include "models/zel_user.h"
#include "widgets/users/user_matcher.h"
#include "widgets/users/users_sections.h"
#include "zel_widget.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPair>
#include <QPointer>
#include <QSet>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace zel {

class KitSearchField;
class KitSectionLabel;
class UserCard;
class UsersMenuGroup;

// Loads the users (or groups) of a workspace and hands each delivered list
// to `deliver`; the users come from the local store at once and again fresh
// from the server.
using UsersLoader =
    std::function<QCoro::Task<>(QString accId, bool groups, LoadDataService::Deliver<ZelUser>)>;
QCoro::Task<> loadUsersFromService(QString accId, bool groups,
                                   LoadDataService::Deliver<ZelUser> deliver);

// The people of a workspace under letter headers with a search field, or its
// groups. A tap reports the row's record; the list itself closes nothing.
// Every load raises a generation, and deliveries of an older load are dropped.
class UsersWidget : public ZelWidget
{
    Q_OBJECT
public:
    enum class Filter { users, groups };
    // Rows built ahead of the visible end of the list.
    static constexpr int kRowBatch = 40;

    UsersWidget(QString workspaceId, QSet<qint64> excludedIds, QSet<qint64> pickedIds,
                std::function<void(const ZelUser &)> onSelect,
                std::function<void()> onExtraEntry = {}, bool showTypeSwitch = false,
                UsersLoader loader = loadUsersFromService, QWidget *parent = nullptr);
    ~UsersWidget() override;

    void setWorkspaceId(const QString &workspaceId);
    void setPickedIds(QSet<qint64> pickedIds);
    void setFilter(Filter filter);

    Filter filter() const { return m_filter; }
    bool isLoading() const { return m_loading; }
    int generation() const { return m_generation; }
    // The keys of the shown sections ("_" for everything under "#"); one "_"
    // while a search result is shown.
    QStringList sectionKeys() const;
    // The records the list shows, in order.
    QList<ZelUser> shownUsers() const;
    // The row of a record once built.
    UserCard *rowFor(qint64 id) const;
    QLineEdit *searchEditor() const { return m_search; }
    QPushButton *usersChip() const { return m_usersChip; }
    QPushButton *groupsChip() const { return m_groupsChip; }
    QWidget *typeSwitch() const { return m_switch; }
    QWidget *emptyView() const { return m_empty; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The header pinned over the list: the section at the top of the view.
    KitSectionLabel *stickyHeader() const { return m_sticky; }

protected:
    void retranslate() override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void load();
    void stopLoading();
    void setUsers(const QList<ZelUser> &users);
    void applySearch();
    void search();
    void refresh();
    void rebuildList();
    void buildMoreRows();
    void updateSticky();
    QWidget *emptyWidget();

    QString m_workspaceId;
    QSet<qint64> m_excluded;
    QSet<qint64> m_picked;
    std::function<void(const ZelUser &)> m_onSelect;
    std::function<void()> m_onExtraEntry;
    bool m_showSwitch;
    UsersLoader m_loader;

    Filter m_filter = Filter::users;
    bool m_loading = false;
    bool m_started = false;
    int m_generation = 0;
    UsersSections m_sections;
    QList<ZelUser> m_indexed;
    std::optional<UserMatcher> m_matcher;
    std::optional<QList<ZelUser>> m_searchResult;

    QLineEdit *m_search;
    KitSearchField *m_searchField;
    UsersMenuGroup *m_menuGroup = nullptr;
    QWidget *m_switch;
    QPushButton *m_usersChip;
    QPushButton *m_groupsChip;
    QScrollArea *m_scroll;
    QWidget *m_listBody = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QPointer<QWidget> m_empty;
    KitSectionLabel *m_sticky;
    QString m_stickyKey;
    // What is still to be built: (section key or empty, record) in order.
    struct Pending
    {
        QString header; // a header row when not empty
        std::optional<ZelUser> user;
    };
    QList<Pending> m_pending;
    int m_built = 0;
    QList<QPair<QWidget *, QString>> m_headers;
    QHash<qint64, QPointer<UserCard>> m_rows;
};

} // namespace zel
