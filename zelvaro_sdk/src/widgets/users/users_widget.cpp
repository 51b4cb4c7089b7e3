/*
 * Shows a searchable list of people or groups and keeps it in step with asynchronous loads. load()
 * asks the injected loader for records, setUsers() turns a delivery into sections and a nick
 * matcher, and rebuildList() flattens either the sections or the search result into a queue.
 * buildMoreRows() makes widgets from that queue in batches as the view scrolls. A changed
 * workspace or filter goes through refresh(), which drops the old data before loading again. The
 * generation number ties a delivery to its load, and m_searchResult decides which of the two
 * sources is drawn.
 */
#include "widgets/users/users_widget.h"

#include "app_localizations.h"
#include "core/guard/guarded.h"
#include "kit_empty_state.h"
#include "kit_search_field.h"
#include "kit_section_label.h"
#include "kit_skeleton_rows.h"
#include "providers/zel.h"
#include "user_card.h"
#include "widgets/users/users_menu_group.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zel {

// Parameters are taken by value because a coroutine keeps them in its own frame across co_await;
// references could dangle once the caller has moved on.
QCoro::Task<> loadUsersFromService(QString accId, bool groups,
                                   LoadDataService::Deliver<ZelUser> deliver)
{
    if (groups)
        co_await LoadDataService::instance().loadGroups(std::move(accId), std::move(deliver));
    else
        co_await LoadDataService::instance().loadUsers(std::move(accId), std::move(deliver));
}

UsersWidget::UsersWidget(QString workspaceId, QSet<qint64> excludedIds, QSet<qint64> pickedIds,
                         std::function<void(const ZelUser &)> onSelect,
                         std::function<void()> onExtraEntry, bool showTypeSwitch,
                         UsersLoader loader, QWidget *parent)
    : ZelWidget(parent)
    , m_workspaceId(std::move(workspaceId))
    , m_excluded(std::move(excludedIds))
    , m_picked(std::move(pickedIds))
    , m_onSelect(std::move(onSelect))
    , m_onExtraEntry(std::move(onExtraEntry))
    , m_showSwitch(showTypeSwitch)
    , m_loader(std::move(loader))
{
    setObjectName(QStringLiteral("UsersWidget"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_search = new QLineEdit(this);
    m_searchField = new KitSearchField(m_search, QString(), false, QStringLiteral("users_picker"));
    column->addWidget(m_searchField);
    // Without an extra-entry callback the group is not built and m_menuGroup stays null.
    if (m_onExtraEntry) {
        m_menuGroup = new UsersMenuGroup(m_onExtraEntry);
        column->addWidget(m_menuGroup);
    }

    m_switch = new QWidget;
    auto *chips = new QHBoxLayout(m_switch);
    chips->setContentsMargins(16, 0, 16, 0);
    chips->setSpacing(8);
    m_usersChip = new QPushButton;
    m_usersChip->setObjectName(QStringLiteral("usersChipUsers"));
    m_groupsChip = new QPushButton;
    m_groupsChip->setObjectName(QStringLiteral("usersChipGroups"));
    for (QPushButton *chip : {m_usersChip, m_groupsChip}) {
        chip->setCheckable(true);
        chip->setAutoExclusive(false);
        chip->setProperty("zelChip", true);
        chip->setCursor(Qt::PointingHandCursor);
        chips->addWidget(chip);
    }
    chips->addStretch();
    m_usersChip->setChecked(true);
    connect(m_usersChip, &QPushButton::clicked, this, [this] { setFilter(Filter::users); });
    connect(m_groupsChip, &QPushButton::clicked, this, [this] { setFilter(Filter::groups); });
    column->addWidget(m_switch);
    m_switch->setVisible(m_showSwitch);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("usersList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);
    // The pinned header is a child of the viewport and sits in no layout, so it floats over the
    // rows; updateSticky() gives it text and geometry. It must exist before the scroll bar is
    // connected, since that handler uses it.
    m_sticky = new KitSectionLabel(QString(), m_scroll->viewport());
    m_sticky->setObjectName(QStringLiteral("usersStickyHeader"));
    m_sticky->hide();
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        updateSticky();
        const QScrollBar *bar = m_scroll->verticalScrollBar();
        // More rows are built once less than one viewport height remains below the view. With a
        // maximum of 2000 and a viewport 600 high, that starts at value 1400.
        if (bar->value() >= bar->maximum() - m_scroll->viewport()->height())
            buildMoreRows();
    });
    connect(m_search, &QLineEdit::textChanged, this, [this] { search(); });
    // Nothing is loaded yet, so this draws the empty view; the first load waits for showEvent().
    rebuildList();
    retranslate();
}

UsersWidget::~UsersWidget() = default;

void UsersWidget::showEvent(QShowEvent *event)
{
    ZelWidget::showEvent(event);
    // Showing the widget again keeps the list it has; m_started limits this load to the first
    // show.
    if (!m_started) {
        m_started = true;
        load();
    }
}

void UsersWidget::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    // The pinned header has no layout to widen it, so a resize has to fit it again.
    updateSticky();
}

void UsersWidget::retranslate()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    m_search->setPlaceholderText(m_filter == Filter::users ? t.usersSearchPeople()
                                                           : t.usersSearchGroups());
    m_usersChip->setText(t.usersChipUsers());
    m_groupsChip->setText(t.usersChipGroups());
    // The empty view receives its texts when it is built, so new texts need a new one. A list that
    // has rows is left as it is.
    if (m_empty)
        rebuildList();
}

void UsersWidget::setWorkspaceId(const QString &workspaceId)
{
    if (workspaceId == m_workspaceId)
        return;
    m_workspaceId = workspaceId;
    refresh();
}

void UsersWidget::setPickedIds(QSet<qint64> pickedIds)
{
    if (pickedIds == m_picked)
        return;
    m_picked = std::move(pickedIds);
    // The built rows tick or untick in place: the list neither moves nor
    // builds its rows again under the pointer; rows built later read m_picked.
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        if (UserCard *card = it.value())
            card->setSelected(m_picked.contains(it.key()));
}

void UsersWidget::setFilter(Filter filter)
{
    // Both chips are set before the early return because a click has already toggled a checkable
    // button: tapping the active chip unchecks it, and this checks it again.
    m_usersChip->setChecked(filter == Filter::users);
    m_groupsChip->setChecked(filter == Filter::groups);
    if (filter == m_filter)
        return;
    // The new filter must be stored first, as retranslate() picks the placeholder by it and load()
    // reads it to choose people or groups.
    m_filter = filter;
    retranslate();
    refresh();
}

void UsersWidget::load()
{
    m_loading = true;
    // Callbacks carry the number of their own load. If the filter changes while load 1 is running,
    // load 2 raises m_generation to 2 and a late list from load 1 is ignored. Several deliveries
    // of the same load share the number, so a later list replaces an earlier one.
    const int generation = ++m_generation;
    const bool groups = m_filter == Filter::groups;
    QPointer<UsersWidget> self(this);
    LoadDataService::Deliver<ZelUser> deliver = [self, generation](QList<ZelUser> users) {
        if (self && self->m_generation == generation)
            self->setUsers(users);
    };
    // The loader and workspace id are copied so that the started work does not reach into the
    // widget, which may be destroyed first; the callbacks check the QPointer for the same reason.
    UsersLoader loader = m_loader;
    const QString accId = m_workspaceId;
    guardedUnawaited([loader, accId, groups,
                      deliver]() -> QCoro::Task<> { return loader(accId, groups, deliver); },
                     groups ? QStringLiteral("users_widget_load_groups")
                            : QStringLiteral("users_widget_load_users"),
                     {},
                     [self, generation](const ApiFailure &) {
                         if (self && self->m_generation == generation)
                             self->stopLoading();
                     });
    // Draws the skeleton rows when there is nothing to show yet. Should the loader have delivered
    // before returning, this draws the delivered list instead.
    rebuildList();
}

// Sections are left untouched, so a load that fails after a first delivery keeps showing that
// delivery; with no records the skeleton gives way to the empty view.
void UsersWidget::stopLoading()
{
    m_loading = false;
    rebuildList();
}

void UsersWidget::setUsers(const QList<ZelUser> &users)
{
    const std::optional<ZelUser> me = zelNotifier().state().user;
    UsersSections sections =
        groupUsers(users, me ? std::optional<qint64>(me->id) : std::nullopt, m_excluded);
    m_indexed = flattenSections(sections);
    // The nicks are collected in the order of m_indexed because a hit's index is used to look up
    // that list. The matcher and m_indexed therefore have to be replaced together.
    QStringList nicks;
    nicks.reserve(m_indexed.size());
    for (const ZelUser &user : m_indexed)
        nicks << user.nick;
    m_matcher.emplace(nicks);
    m_sections = std::move(sections);
    m_loading = false;
    // With a query typed, applySearch() does the rebuild from the new matcher, so the sections are
    // drawn here only when the field is empty.
    if (m_search->text().isEmpty())
        rebuildList();
    applySearch();
}

void UsersWidget::applySearch()
{
    const QString text = m_search->text();
    if (text.isEmpty()) {
        // An unset m_searchResult means no search, while a set but empty one means a search
        // without hits. Rebuilding only when one was set avoids a needless second build after
        // setUsers().
        if (m_searchResult) {
            m_searchResult.reset();
            rebuildList();
        }
        return;
    }
    // Before the first delivery there is nothing to match. The query stays in the field and
    // setUsers() applies it when the records arrive.
    if (!m_matcher)
        return;
    QList<ZelUser> result;
    for (const UserMatcher::Hit &hit : m_matcher->search(text.toLower())) {
        // Lower scores are kept: 0.49 passes, 0.5 does not. The matcher's order becomes the row
        // order.
        if (hit.score < 0.5)
            result << m_indexed.at(hit.index);
    }
    m_searchResult = std::move(result);
    rebuildList();
}

void UsersWidget::search()
{
    m_switch->setVisible(m_showSwitch && m_search->text().isEmpty());
    applySearch();
    // Runs after the rebuild, so a changed query starts at the top of its own result.
    m_scroll->verticalScrollBar()->setValue(0);
}

// Old records go before load() runs, so its rebuild finds an empty list and shows the skeleton.
// The typed query is kept and applied to the next delivery.
void UsersWidget::refresh()
{
    m_sections.clear();
    m_searchResult.reset();
    m_matcher.reset();
    m_indexed.clear();
    load();
}

QStringList UsersWidget::sectionKeys() const
{
    if (m_searchResult)
        return m_searchResult->isEmpty() ? QStringList() : QStringList{QStringLiteral("_")};
    return m_sections.keys();
}

QList<ZelUser> UsersWidget::shownUsers() const
{
    return m_searchResult ? *m_searchResult : flattenSections(m_sections);
}

UserCard *UsersWidget::rowFor(qint64 id) const
{
    // An id without a built row yields an empty QPointer, hence null; that includes records still
    // waiting in m_pending.
    return m_rows.value(id);
}

QWidget *UsersWidget::emptyWidget()
{
    // Called when the list has no records. A finished search without hits shows its message even
    // while a load is running.
    if (m_loading && !m_searchResult)
        return new KitSkeletonRows(8, 40, false);
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    const bool searching = !m_search->text().isEmpty();
    const bool users = m_filter == Filter::users;
    const QString icon = searching ? zelIconPath("general__search.svg")
                         : users   ? zelIconPath("custom_icons__profile.svg")
                                   : zelIconPath("custom_icons__team.svg");
    return new KitEmptyState(icon, users ? t.usersNoUsers() : t.usersNoGroups(),
                             searching ? t.usersTryDifferentName() : QString());
}

void UsersWidget::rebuildList()
{
    // These are emptied before setWidget() deletes the old body. m_headers holds raw pointers into
    // that body, and the scroll bar's handler may read them if its value changes during the swap.
    m_rows.clear();
    m_headers.clear();
    m_pending.clear();
    m_built = 0;
    m_listBody = new QWidget;
    m_listBody->setObjectName(QStringLiteral("usersListBody"));
    m_listLayout = new QVBoxLayout(m_listBody);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    m_empty = nullptr;
    const bool searching = bool(m_searchResult);
    const QList<ZelUser> shown = shownUsers();
    if (shown.isEmpty()) {
        m_empty = emptyWidget();
        m_empty->setObjectName(QStringLiteral("usersEmpty"));
        m_listLayout->addWidget(m_empty);
    } else if (searching) {
        for (const ZelUser &user : *m_searchResult)
            m_pending.append({QString(), user});
    } else {
        for (auto it = m_sections.cbegin(); it != m_sections.cend(); ++it) {
            // A header is queued as an entry without a record, which is how buildMoreRows()
            // recognises it. Section A with two records and section "_" with one queue five
            // entries: A, two rows, #, one row.
            m_pending.append(
                {it.key() == QLatin1String("_") ? QStringLiteral("#") : it.key(), std::nullopt});
            for (const ZelUser &user : it.value())
                m_pending.append({QString(), user});
        }
    }
    // The stretch stays last and pushes short lists to the top; buildMoreRows() relies on it when
    // it computes its insert position.
    m_listLayout->addStretch(1);
    m_scroll->setWidget(m_listBody);
    // QScrollArea::setWidget() turns auto-fill on, so it has to be switched off afterwards.
    m_listBody->setAutoFillBackground(false);
    // The new body joins the viewport above its older children and would cover the pinned header.
    m_sticky->raise();
    buildMoreRows();
    updateSticky();
}

// Builds the next kRowBatch entries, headers included: a queue of 100 is built up to 40, 80 and
// then 100. m_built remembers the position, so calls with nothing left return at once.
void UsersWidget::buildMoreRows()
{
    if (!m_listLayout || m_built >= m_pending.size())
        return;
    const int end = std::min<int>(int(m_pending.size()), m_built + kRowBatch);
    const int insertAt = m_listLayout->count() - 1; // before the stretch
    int at = insertAt;
    for (; m_built < end; ++m_built) {
        const Pending &item = m_pending.at(m_built);
        if (!item.user) {
            auto *header = new KitSectionLabel(item.header);
            header->setObjectName(QStringLiteral("usersSection"));
            m_listLayout->insertWidget(at++, header);
            m_headers.append({header, item.header});
            continue;
        }
        // The tap callback keeps its own copy of the record, since m_pending is cleared by the
        // next rebuild.
        const ZelUser user = *item.user;
        QPointer<UsersWidget> self(this);
        auto *card = new UserCard(user, m_picked.contains(user.id), [self, user] {
            if (self && self->m_onSelect)
                self->m_onSelect(user);
        });
        m_rows.insert(user.id, card);
        m_listLayout->insertWidget(at++, card);
    }
}

// Both the scroll value and a header's y() count pixels from the top of the list body. With
// headers at 0, 400 and 900 and a value of 500, the loop ends on the one at 400. At value 0 the
// real header is in view, so the pinned one is hidden.
void UsersWidget::updateSticky()
{
    if (m_searchResult || m_headers.isEmpty()) {
        m_sticky->hide();
        return;
    }
    const int top = m_scroll->verticalScrollBar()->value();
    QString current;
    for (const auto &[header, key] : std::as_const(m_headers)) {
        if (header && header->y() <= top)
            current = key;
    }
    if (current.isEmpty() || top == 0) {
        m_sticky->hide();
        return;
    }
    // The label takes its text at construction, so a new section needs a new label, while
    // scrolling within one section reuses it. A pointer from stickyHeader() must not be kept
    // across scrolling.
    if (current != m_stickyKey) {
        delete m_sticky;
        m_sticky = new KitSectionLabel(current, m_scroll->viewport());
        m_sticky->setObjectName(QStringLiteral("usersStickyHeader"));
        m_stickyKey = current;
    }
    m_sticky->setGeometry(0, 0, m_scroll->viewport()->width(), m_sticky->sizeHint().height());
    m_sticky->show();
    m_sticky->raise();
}

} // namespace zel
