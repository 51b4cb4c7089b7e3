/*
 * Shows the unified search page: a field with a cancel button, scope chips, a progress line and a
 * scrolling content area. Input goes to the UnifiedSearchController, and its changed() signal
 * comes back through onChanged(), which rebuilds the content only when something visible differs
 * from what was last built. The content is replaced as a whole each time, with m_hits refilled in
 * row order. Tapping a row records the opening and the query first and then hands the hit to the
 * opener. On destruction the signals are cut before the last query is remembered and the
 * controller is disposed.
 */
#include "screens/search/unified_search_screen.h"

#include "app_localizations.h"
#include "core/routing/zel_router.h"
#include "core/text/bb_code.h"
#include "kit_empty_state.h"
#include "kit_icon_badge.h"
#include "kit_list_group.h"
#include "kit_list_row.h"
#include "kit_search_field.h"
#include "kit_skeleton_rows.h"
#include "providers/zel.h"
#include "screens/home/event_chip.h"
#include "screens/home/home_filter_chips.h"
#include "screens/search/rpc_unified_search_source.h"
#include "screens/search/search_hit_opener.h"
#include "screens/search/search_result_row.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "utils/string_extensions.h"
#include "zel_avatar.h"
#include "zel_avatar_actor.h"
#include "zel_avatar_text.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_page.h"

#include "api/api_failure.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace zel {

namespace {

// Applies only in scope all; a section with more hits than this gets a button that switches to its
// own scope.
constexpr int kSectionPreview = 3;
constexpr int kDescriptionPreview = 120;

QString hintFor(SearchScope scope, const AppLocalizations &l10n)
{
    switch (scope) {
    case SearchScope::all:
        return l10n.searchHintAll();
    case SearchScope::chats:
        return l10n.searchHintChats();
    case SearchScope::events:
        return l10n.searchHintEvents();
    case SearchScope::people:
        return l10n.searchHintPeople();
    }
    return l10n.searchHintAll();
}

std::shared_ptr<RecentSearchStore> applicationStore()
{
    // The store is made for the workspace current at this moment, and a screen keeps its store for
    // life. Without a workspace an empty id is passed.
    const auto &ws = zelNotifier().state().workspace;
    return std::make_shared<PrefsRecentSearchStore>(ws ? ws->id : QString());
}

// A section's header: the scope's label in upper case and an optional action.
class SearchSectionHeader : public ZelWidget
{
public:
    SearchSectionHeader(const QString &title, const QString &actionText, const QString &actionKey,
                        std::function<void()> action)
        : m_title(zelMakeLabel(title.toUpper()))
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 16, 16, 6);
        m_title->setAccessibleDescription(QStringLiteral("heading"));
        row->addWidget(m_title, 1);
        // An empty function means a header without a button; m_action then stays null, which is
        // why applyTheme() tests it.
        if (action) {
            m_action = new QPushButton(actionText);
            m_action->setObjectName(actionKey);
            m_action->setFlat(true);
            m_action->setCursor(Qt::PointingHandCursor);
            connect(m_action, &QPushButton::clicked, this, std::move(action));
            row->addWidget(m_action);
        }
    }

protected:
    void applyTheme() override
    {
        QFont f = zelText().labelMedium.font();
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        m_title->setFont(f);
        QPalette pal = m_title->palette();
        pal.setColor(QPalette::WindowText, zel().textSecondary.q());
        m_title->setPalette(pal);
        if (m_action) {
            m_action->setFont(zelText().labelLarge.font());
            m_action->setStyleSheet(
                QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }")
                    .arg(zel().primary.text.q().name()));
        }
    }

private:
    QLabel *m_title;
    QPushButton *m_action = nullptr;
};

// The thin strip under the chips; the indeterminate line shows while loading.
QProgressBar *progressLine()
{
    auto *bar = new QProgressBar;
    // Equal limits of zero put QProgressBar into its busy state, so no value ever has to be set.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(2);
    return bar;
}

} // namespace

// Wires the screen to the RPC source and the stored recent searches. The null clock makes the
// controller fall back to Clock::system().
UnifiedSearchScreen::UnifiedSearchScreen(SearchScope scope, QWidget *parent)
    : UnifiedSearchScreen(scope, std::make_shared<RpcUnifiedSearchSource>(), applicationStore(),
                          nullptr, parent)
{}

// Builds the whole page around a given source, store and clock. The controller is created in the
// initializer list as a child of the screen, because the chips and the content built below already
// read its scope, query and status.
UnifiedSearchScreen::UnifiedSearchScreen(SearchScope scope,
                                         std::shared_ptr<UnifiedSearchSource> source,
                                         std::shared_ptr<RecentSearchStore> store, Clock *clock,
                                         QWidget *parent)
    : ZelWidget(parent)
    , m_search(new UnifiedSearchController(scope, std::move(store), std::move(source), clock, this))
    , m_edit(new QLineEdit)
    , m_progress(progressLine())
    , m_progressStrip(new QWidget)
    , m_scroll(new QScrollArea)
{
    setObjectName(QStringLiteral("UnifiedSearchScreen"));
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    m_edit->setObjectName(QStringLiteral("unified-search-field"));
    m_field = new KitSearchField(m_edit, hintFor(scope, l10n), true, QStringLiteral("search"));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 8, 8);
    header->setSpacing(8);
    header->addWidget(m_field, 1);
    auto *cancel = new QPushButton(l10n.commonCancel());
    cancel->setObjectName(QStringLiteral("search-cancel"));
    cancel->setFlat(true);
    cancel->setCursor(Qt::PointingHandCursor);
    connect(cancel, &QPushButton::clicked, this, &UnifiedSearchScreen::close);
    m_cancel = cancel;
    header->addWidget(cancel);
    column->addLayout(header);

    m_chipsBox = new QVBoxLayout;
    m_chipsBox->setContentsMargins(0, 0, 0, 8);
    column->addLayout(m_chipsBox);
    // Needs m_chipsBox in place, since the first call adds the chips to it and later calls swap
    // them there.
    rebuildChips();

    auto *strip = new QVBoxLayout(m_progressStrip);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addWidget(m_progress);
    // The strip keeps its two pixels while the bar inside is hidden, so the list below does not
    // jump when loading starts or ends.
    m_progressStrip->setFixedHeight(2);
    m_progress->hide();
    column->addWidget(m_progressStrip);

    // Lets the content follow the width of the viewport, which fits with the horizontal scroll bar
    // being switched off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setObjectName(QStringLiteral("search-list"));
    column->addWidget(m_scroll, 1);

    ZelPage::Options options;
    options.withAppBar = false;
    options.maxWidth = 640;
    options.keyboardPadding = true;
    auto *page = new ZelPage(body, options);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The shortcut has to work while the focus is in a child such as the search field, not just on
    // the screen itself.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &UnifiedSearchScreen::close);

    // loadRecent() starts at once and may emit changed() before it returns, so all the widgets
    // that onChanged() touches must exist by this point.
    connect(m_search, &UnifiedSearchController::changed, this, &UnifiedSearchScreen::onChanged);
    detached(m_search->loadRecent(), QStringLiteral("search recent"));
    // Every change of the field's text or selection hands the text on; an
    // unchanged query is ignored by the controller.
    const auto sync = [this] { m_search->setQuery(m_edit->text()); };
    connect(m_edit, &QLineEdit::textChanged, this, sync);
    connect(m_edit, &QLineEdit::selectionChanged, this, sync);
    connect(m_edit, &QLineEdit::cursorPositionChanged, this, sync);
    // The other rebuilds follow a signal or a language change, so the first content has to be
    // built by hand.
    rebuildContent();
}

UnifiedSearchScreen::~UnifiedSearchScreen()
{
    // Must come first: submit() below emits changed(), and the slot would otherwise rebuild the
    // content of a screen that is being destroyed.
    disconnect(m_search, nullptr, this, nullptr);
    disconnect(m_edit, nullptr, this, nullptr);
    // A query that found something is remembered even when nothing was opened.
    if (m_search->status() == SearchStatus::ready && !m_search->results().isEmpty())
        detached(m_search->submit(), QStringLiteral("search submit"));
    // Must follow submit(), because remember() does nothing on a disposed controller. The task
    // runs up to its first real wait at once, so the entry is already in the list and its save
    // begun when this line is reached.
    m_search->dispose();
}

void UnifiedSearchScreen::retranslate()
{
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    m_edit->setPlaceholderText(hintFor(m_search->scope(), l10n));
    // The constructor stores a QPushButton in m_cancel, which is what makes this cast valid here
    // and in applyTheme().
    static_cast<QPushButton *>(m_cancel)->setText(l10n.commonCancel());
    // Chips and content are built again rather than relabelled, as their rows, headers and buttons
    // took their texts when they were made.
    rebuildChips();
    rebuildContent();
}

void UnifiedSearchScreen::applyTheme()
{
    const ZelColors &c = zel();
    m_progress->setStyleSheet(
        QStringLiteral("QProgressBar { background: transparent; border: none; }"
                       " QProgressBar::chunk { background: %1; }")
            .arg(c.primary.fill.q().name()));
    static_cast<QPushButton *>(m_cancel)->setFont(zelText().labelLarge.font());
    static_cast<QPushButton *>(m_cancel)->setStyleSheet(
        QStringLiteral(
            "QPushButton { color: %1; background: transparent; border: none; padding: 8px; }")
            .arg(c.primary.text.q().name()));
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
}

void UnifiedSearchScreen::rebuildChips()
{
    QList<EventChip> chips;
    for (SearchScope scope : SearchScopes::kAll) {
        EventChip chip;
        // The id serves as the chip's name so that the tap handler below can turn it back into a
        // scope with fromId().
        chip.name = SearchScopes::id(scope);
        chip.labelOf = [scope](const AppLocalizations &l10n) {
            return std::optional<QString>(SearchScopes::localized(scope, l10n));
        };
        chips.append(chip);
    }
    // Indexing by the enum value relies on kAll listing the scopes in the order of the enum:
    // events has the value 2, and chips[2] is the events chip. A reordering of one without the
    // other would highlight the wrong chip.
    const QString selected = chips[int(m_search->scope())].key();
    auto *next = new HomeFilterChips(chips, selected, [this](QWidget *, const EventChip &chip) {
        m_search->setScope(SearchScopes::fromId(chip.name));
    });
    next->setObjectName(QStringLiteral("search-scopes"));
    if (m_chips) {
        delete m_chipsBox->replaceWidget(m_chips, next); // the old item is ours
        m_chips->hide();
        // Deletion has to wait, because a tap on a chip leads here through setScope() and
        // changed() while the old chips' callback is still running.
        m_chips->deleteLater();
    } else {
        m_chipsBox->addWidget(next);
    }
    m_chips = next;
}

void UnifiedSearchScreen::onChanged()
{
    if (m_search->isDisposed())
        return;
    // Before the first signal m_seenScope is empty, so moved is true while scopeMoved is false:
    // the constructor has already set the hint and the chips for the initial scope.
    const bool moved = m_seenScope != m_search->scope() || m_seenQuery != m_search->query();
    const bool scopeMoved = m_seenScope && *m_seenScope != m_search->scope();
    m_seenScope = m_search->scope();
    m_seenQuery = m_search->query();
    if (scopeMoved) {
        m_edit->setPlaceholderText(hintFor(m_search->scope(), ZelL10nContext::l10n(this)));
        rebuildChips();
    }
    // Comparing with what was last built spares the rows when a signal changes nothing visible,
    // for example when an opened hit adds its query to the recent searches while results are on
    // screen.
    if (moved || m_built != contentSource())
        rebuildContent();
    if (moved)
        m_scroll->verticalScrollBar()->setValue(0);
}

UnifiedSearchScreen::Built UnifiedSearchScreen::contentSource() const
{
    // Collects just what the content depends on besides scope and query, which onChanged()
    // compares separately.
    Built built{m_search->status(), m_search->results(), {}};
    // The recent searches show only while the query is empty.
    if (m_search->query().isEmpty())
        built.recent = m_search->recent();
    return built;
}

void UnifiedSearchScreen::rebuildContent()
{
    // Recorded on each rebuild, including those not caused by a signal, so that the next
    // comparison in onChanged() is made against the content really shown.
    m_built = contentSource();
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    const SearchStatus status = m_search->status();
    const SearchResults &results = m_search->results();
    // The row builders fill this again, and its size gives each row its position, so it has to be
    // empty before the first row is made.
    m_hits.clear();
    // The line marks old results that are being refreshed. When there are none, as after a scope
    // change, the skeleton rows show the loading instead.
    m_progress->setVisible(status == SearchStatus::loading && !results.isEmpty());

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("search-content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 32);
    column->setSpacing(0);
    const QString searchIcon = zelIconPath("general__search.svg");
    // The order of these branches matters. An empty query wins over any status, and results are
    // tested before loading, so when "an" becomes "ann" the hits for "an" stay until the new run
    // ends.
    if (m_search->query().isEmpty()) {
        column->addWidget(buildRecent());
    } else if (status == SearchStatus::error) {
        auto *retry = new QPushButton(l10n.commonRetry());
        retry->setObjectName(QStringLiteral("search-retry"));
        connect(retry, &QPushButton::clicked, this, [this] { m_search->retry(); });
        auto *block = new KitEmptyState(searchIcon, l10n.searchErrorTitle(),
                                        l10n.listCheckConnection(), retry, true);
        block->setObjectName(QStringLiteral("search-error"));
        column->addWidget(block);
    } else if (!results.isEmpty()) {
        column->addWidget(buildResults());
    } else if (status == SearchStatus::loading) {
        auto *skeleton = new KitSkeletonRows(6, 40, false);
        skeleton->setObjectName(QStringLiteral("search-skeleton"));
        column->addWidget(skeleton);
    } else {
        QPushButton *everywhere = nullptr;
        // Widening the search makes sense only from a narrower scope; in scope all the pointer
        // stays null and the block has no button.
        if (m_search->scope() != SearchScope::all) {
            everywhere = new QPushButton(l10n.searchEverywhere());
            everywhere->setObjectName(QStringLiteral("search-everywhere"));
            everywhere->setFlat(true);
            connect(everywhere, &QPushButton::clicked, this,
                    [this] { m_search->setScope(SearchScope::all); });
        }
        auto *block = new KitEmptyState(searchIcon, l10n.searchNothingFound(),
                                        l10n.searchTryDifferent(), everywhere);
        block->setObjectName(QStringLiteral("search-empty"));
        column->addWidget(block);
    }
    // Takes up the spare height, so short content stays at the top.
    column->addStretch(1);
    // The old content may hold the row whose tap caused this change: it goes
    // once the event that runs the tap has ended.
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    // QScrollArea owns the widget it is given and deletes a previous one immediately, which is why
    // the old content was taken out above.
    m_scroll->setWidget(content);
}

QWidget *UnifiedSearchScreen::buildRecent()
{
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    const QStringList &recent = m_search->recent();
    // An empty list covers both no stored searches and a load that has not finished; the signal
    // after loading replaces the intro if entries arrive.
    if (recent.isEmpty()) {
        auto *intro = new KitEmptyState(zelIconPath("general__search.svg"), l10n.searchIntroTitle(),
                                        l10n.searchIntroMessage());
        intro->setObjectName(QStringLiteral("search-intro"));
        return intro;
    }
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SearchSectionHeader(
        l10n.searchRecent(), l10n.commonClear(), QStringLiteral("search-recent-clear"),
        [this] { detached(m_search->clearRecent(), QStringLiteral("search recent")); }));
    std::vector<QWidget *> rows;
    for (const QString &text : recent) {
        auto *remove = new QToolButton;
        remove->setObjectName(QStringLiteral("search-recent-remove-") + text);
        remove->setAutoRaise(true);
        remove->setToolTip(l10n.searchRemoveRecent());
        remove->setAccessibleName(l10n.searchRemoveRecent());
        auto *icon = new ZelIcon(zelIconPath("interface__close.svg"), 18);
        auto *iconBox = new QHBoxLayout(remove);
        iconBox->setContentsMargins(4, 4, 4, 4);
        iconBox->addWidget(icon);
        // The handler keeps its own copy of the text, because removal changes the list that the
        // loop variable refers to.
        connect(remove, &QToolButton::clicked, this, [this, text] {
            const QString entry = text;
            detached(m_search->removeRecent(entry), QStringLiteral("search recent"));
        });
        KitListRow::Options o;
        o.iconPath = zelIconPath("general__history.svg");
        o.title = text;
        o.trailing = remove;
        o.onTap = [this, text] {
            const QString entry = text; // the row may be rebuilt by the field's change
            // Setting the text passes it to setQuery() through the field's signals, which starts
            // the debounce. With the query no longer empty, the recent list is not part of the
            // content, so the signal sent by remember() below causes no further rebuild.
            m_edit->setText(entry);
            m_edit->setCursorPosition(int(entry.size()));
            detached(m_search->remember(entry), QStringLiteral("search recent"));
        };
        auto *row = new KitListRow(o);
        row->setObjectName(QStringLiteral("search-recent-") + text);
        rows.push_back(row);
    }
    column->addWidget(new KitListGroup(QString(), QString(), rows));
    return box;
}

// Puts a header above a group of ready-made rows. hitCount is the number of hits found and shown
// the number of rows passed in, and the difference decides whether the header gets its button.
QWidget *UnifiedSearchScreen::buildSection(SearchScope scope, int hitCount, int shown,
                                           QList<QWidget *> rows)
{
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    std::function<void()> action;
    // In scope all, seven hits with three shown give the button, while three hits with three shown
    // do not. In a single scope the action stays empty, as the rows are all there.
    if (m_search->scope() == SearchScope::all && hitCount > shown)
        action = [this, scope] { m_search->setScope(scope); };
    column->addWidget(new SearchSectionHeader(
        SearchScopes::localized(scope, l10n), l10n.searchShowAll(),
        QStringLiteral("search-show-all-") + SearchScopes::id(scope), std::move(action)));
    column->addWidget(
        new KitListGroup(QString(), QString(), std::vector<QWidget *>(rows.begin(), rows.end())));
    return box;
}

QWidget *UnifiedSearchScreen::buildResults()
{
    const SearchResults &r = m_search->results();
    const bool all = m_search->scope() == SearchScope::all;
    // In scope all 20 hits become 3 rows and 2 hits stay 2; in a single scope the count is
    // unchanged.
    const auto shownOf = [all](qsizetype n) {
        return int(all ? std::min<qsizetype>(n, kSectionPreview) : n);
    };
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!r.chats.isEmpty()) {
        QList<QWidget *> rows;
        // m_hits.size() is read before the row builder appends its hit, so it equals the new row's
        // index. The count runs on across sections: after three chats and two events the first
        // person has position 5.
        for (int i = 0; i < shownOf(r.chats.size()); ++i)
            rows << chatRow(r.chats[i], int(m_hits.size()));
        column->addWidget(
            buildSection(SearchScope::chats, int(r.chats.size()), shownOf(r.chats.size()), rows));
    }
    if (!r.events.isEmpty()) {
        QList<QWidget *> rows;
        for (int i = 0; i < shownOf(r.events.size()); ++i)
            rows << eventRow(r.events[i], int(m_hits.size()));
        column->addWidget(buildSection(SearchScope::events, int(r.events.size()),
                                       shownOf(r.events.size()), rows));
    }
    if (!r.people.isEmpty()) {
        QList<QWidget *> rows;
        for (int i = 0; i < shownOf(r.people.size()); ++i)
            rows << personRow(r.people[i], int(m_hits.size()));
        column->addWidget(buildSection(SearchScope::people, int(r.people.size()),
                                       shownOf(r.people.size()), rows));
    }
    return box;
}

QWidget *UnifiedSearchScreen::personRow(const ZelUser &user, int position)
{
    // Appended before the row is made, which keeps the position passed in equal to the hit's index
    // in m_hits.
    m_hits.append(PersonHit{user});
    // The nick's initials stay under the picture until (and unless) it loads.
    auto *initials = new ZelAvatarText(user.nick, 40);
    initials->setObjectName(QStringLiteral("search-person-initials"));
    auto *avatar = new ZelAvatar(user.saId, 40, initials);
    // Placed by hand to cover the initials exactly, both being 40 pixels square.
    avatar->setGeometry(0, 0, 40, 40);
    return new SearchResultRow(
        initials, user.nick, m_search->query(), user.getEmail(),
        [this, user, position] { openHit(PersonHit{user}, position); },
        QStringLiteral("search-person-") + QString::number(user.id));
}

QWidget *UnifiedSearchScreen::eventRow(const std::shared_ptr<ZelActor> &actor, int position)
{
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    m_hits.append(EventHit{actor});
    // An event without a colour of its own takes the theme's primary fill; the badge uses the same
    // tint at 15 percent opacity as its second colour.
    const ZelColor tint = actor->color ? ZelColor(actor->color->rgba()) : zel().primary.fill;
    auto *badge = new KitIconBadge(zelIconPath("general__calendar_1.svg"), tint,
                                   tint.withOpacity(0.15), 40, 20);
    // Conversion comes before the cut, so the limit of 120 applies to the preview text and not to
    // the BB code markup. A description that leaves no text gets a general label instead.
    QString preview = truncate(bbCodeToPreview(actor->description), kDescriptionPreview);
    if (preview.isEmpty())
        preview = l10n.searchEvent();
    return new SearchResultRow(
        badge, actor->title(), m_search->query(), preview,
        [this, actor, position] { openHit(EventHit{actor}, position); },
        QStringLiteral("search-event-") + actor->id);
}

QWidget *UnifiedSearchScreen::chatRow(const std::shared_ptr<ZelActor> &actor, int position)
{
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    m_hits.append(ChatHit{actor});
    auto *avatar = new ZelAvatarActor(actor, 40);
    // Chats have no text preview; the second line only tells a group from a direct conversation.
    const QString subtitle =
        actor->isGroupChat() ? l10n.searchGroupChat() : l10n.searchDirectMessage();
    return new SearchResultRow(
        avatar, actor->title(), m_search->query(), subtitle,
        [this, actor, position] { openHit(ChatHit{actor}, position); },
        QStringLiteral("search-chat-") + actor->id);
}

void UnifiedSearchScreen::openHit(SearchHit hit, int position)
{
    // focusWidget() is null when no child of the screen has held the focus, hence the test.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    // The lambda captures nothing on purpose: its coroutine can outlive openHit(), and captures
    // would die with the lambda object, while parameters are copied into the coroutine's own
    // frame.
    auto flow = [](QPointer<UnifiedSearchScreen> self, SearchHit hit,
                   int position) -> QCoro::Task<> {
        // self needs no test yet, because the coroutine starts at once, inside the call made by
        // the living screen.
        auto opened = self->m_search->opened(hit, position);
        co_await std::move(opened);
        // Saving the recent search may take a while; if the screen was closed meanwhile, the hit
        // is no longer opened.
        if (!self)
            co_return;
        // A failure to open is logged and goes no further, so the screen stays as it is and the
        // row can be tapped again.
        try {
            SearchHitOpener opener = searchHitOpener();
            auto task = opener(hit);
            co_await std::move(task);
        } catch (...) {
            slog().info(QStringLiteral("[search] open failed: ") +
                        errorText(std::current_exception()));
        }
    };
    detached(flow(QPointer<UnifiedSearchScreen>(this), std::move(hit), position),
             QStringLiteral("search open"));
}

void UnifiedSearchScreen::close()
{
    ZelRouter &router = ZelRouter::instance();
    // When there is no page to return to, cancel and Escape do nothing.
    if (router.canPop())
        router.pop();
}

} // namespace zel
