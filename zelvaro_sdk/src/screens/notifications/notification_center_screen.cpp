/*
 * Draws the notification list from the centre's state and turns clicks and shortcuts into calls on
 * the centre. Each `changed` signal and each timer tick ends in rebuild(), which reads the whole
 * state again, works out the widgets to show and takes as many as it can from the pool of the
 * rebuild before. Actions never touch the list themselves: they call the centre, and the new state
 * comes back through `changed`. Coroutines hold a QPointer to the screen, since it may be gone
 * when they resume. Workspace names come from a separate read shared by all callers and tied to
 * the centre's generation.
 */
#include "screens/notifications/notification_center_screen.h"

#include "app_localizations.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/routing/zel_router.h"
#include "kit_empty_state.h"
#include "kit_large_title.h"
#include "kit_skeleton_rows.h"
#include "providers/zel.h"
#include "screens/notifications/notification_center.h"
#include "screens/notifications/notification_route.h"
#include "screens/notifications/notification_row.h"
#include "screens/notifications/notification_texts.h"
#include "screens/workspaces/workspace_switch.h"
#include "utils/app_toast.h"
#include "utils/clock.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "utils/shared_result.h"
#include "zel_icon.h"
#include "zel_localization_scope.h"
#include "zel_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zel {

namespace {

const QString kIcons = QStringLiteral("packages/zelvaro_sdk/assets/icons/");

// Plain text keeps a workspace name such as "<b>A</b>" literal, where QLabel's automatic detection
// would render it as markup.
QLabel *plainLabel(const QString &text, const QString &key)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(key);
    return label;
}

// Every rebuild restyles the bar: a sheet is set only when it changed, since
// setting one polishes the widget again.
void restyle(QWidget *widget, const QString &sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

QPushButton *textButton(const QString &text, const QString &key)
{
    auto *button = new QPushButton(text);
    button->setObjectName(key);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// The first caller of a generation does the read and the others wait for its result. The static is
// filled before the first co_await, so a caller arriving during the read finds it and does not
// start a second one.
QCoro::Task<QMap<QString, QString>> notificationWorkspaceNames(quint64 generation)
{
    // One read per start of the centre: a sign-out or another user starts it over.
    static std::optional<SharedResult<QMap<QString, QString>>> names;
    static quint64 namesGeneration = 0;
    if (!names || namesGeneration != generation) {
        names.emplace();
        namesGeneration = generation;
        // This copy shares its result with the waiters' copies. If another generation replaces the
        // static while the read is under way, the value still reaches those who wait for this one.
        SharedResult<QMap<QString, QString>> result = *names;
        QMap<QString, QString> map;
        try {
            auto task = readStoredWorkspaces();
            const QList<ZelWorkspace> list = co_await std::move(task);
            for (const ZelWorkspace &w : list)
                map.insert(w.id, w.name);
        } catch (...) {
            // A failed read is only logged. The map then goes out empty through the same setValue,
            // so waiters are released after a failure too, and later callers of this generation
            // get the same empty map.
            slog().info(QStringLiteral("[notifications] workspace names: ") +
                        errorText(std::current_exception()));
        }
        result.setValue(map);
        co_return map;
    }
    // The copy lives in the coroutine's frame, so replacing the static during the wait does not
    // pull the result away from under it.
    const SharedResult<QMap<QString, QString>> pending = *names;
    co_return co_await pending;
}

// The null clock is turned into the system clock by the constructor this one delegates to.
NotificationCenterScreen::NotificationCenterScreen(QWidget *parent)
    : NotificationCenterScreen(notificationCenter(), nullptr, parent)
{}

// The scope pills and the actions share a line while they fit; a narrow
// column puts the actions on a line of their own below the pills. Its minimum
// width is the two-line one, so it never holds the window wider.
class NotificationCenterScreen::ActionBar : public QWidget
{
public:
    // The actions sit in a row of their own inside the outer box, so turning the box's direction
    // moves them as one block. The leading stretch keeps them at the right edge in both
    // arrangements.
    ActionBar(QWidget *lead, const QList<QWidget *> &actions)
        : m_lead(lead)
        , m_actions(actions)
        , m_box(new QBoxLayout(QBoxLayout::LeftToRight, this))
    {
        m_box->setContentsMargins(16, 4, 8, 8);
        m_box->setSpacing(4);
        m_box->addWidget(lead, 0, Qt::AlignLeft);
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kActionSpacing);
        row->addStretch(1);
        for (QWidget *w : actions)
            row->addWidget(w);
        m_box->addLayout(row, 1);
    }

    // On one line the layout's own minimum would be the sum of both parts, and the bar could then
    // never get narrow enough to switch to two. The wider part alone counts here: with pills of
    // 200 and actions of 180 the result is 16 + 8 + 200 = 224. isHidden() is used because it tells
    // of an explicit hide even before the window is shown.
    QSize minimumSizeHint() const override
    {
        const QSize full = QWidget::minimumSizeHint();
        const QMargins m = m_box->contentsMargins();
        const int lead = m_lead->isHidden() ? 0 : m_lead->sizeHint().width();
        return {m.left() + m.right() + qMax(lead, actionsWidth()), full.height()};
    }

    // Chooses one line or two for the current width and texts. After a
    // change of texts or of what shows, the parent is told of the new hints.
    void fit(bool hintsChanged = true)
    {
        // Works from size hints, not from the current geometry, so the answer does not depend on
        // the present direction. With pills of 200 and actions of 180, need is 16 + 8 + 180 + 200
        // + 4 = 408: a width of 408 keeps one line, 407 gives two.
        const QMargins m = m_box->contentsMargins();
        int need = m.left() + m.right() + actionsWidth();
        if (!m_lead->isHidden())
            need += m_lead->sizeHint().width() + m_box->spacing();
        const auto direction = need > width() ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        if (m_box->direction() != direction) {
            m_box->setDirection(direction);
            m_box->activate(); // place the children now, not a turn later
            hintsChanged = true;
        }
        if (hintsChanged)
            updateGeometry();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // A new width alone leaves the hints as they were, so the parent is told only if the
        // direction flips. Telling it on every resize would ask for a new layout pass each time.
        fit(false);
    }

private:
    static constexpr int kActionSpacing = 6;
    // Spacing is added only before the second and later visible actions: widths of 90 and 84 give
    // 90 + 84 + 6 = 180, and a hidden action adds neither its width nor a gap.
    int actionsWidth() const
    {
        int w = 0;
        for (QWidget *a : m_actions)
            if (!a->isHidden())
                w += a->sizeHint().width() + (w ? kActionSpacing : 0);
        return w;
    }

    QWidget *m_lead;
    QList<QWidget *> m_actions;
    QBoxLayout *m_box;
};

// Widgets created here without a parent get one when they are put into a layout or the scroll
// area. retranslate() runs near the end because it fills the texts and does the first rebuild,
// which needs the bar, the column and the holder for dropped widgets.
NotificationCenterScreen::NotificationCenterScreen(NotificationCenter &center, Clock *clock,
                                                   QWidget *parent)
    : ZelWidget(parent)
    , m_center(center)
    , m_clock(clock ? clock : &Clock::system())
    , m_settings(new QToolButton)
    , m_scope(new QWidget)
    , m_scopeThis(textButton(QString(), QStringLiteral("notif-scope-this")))
    , m_scopeAll(textButton(QString(), QStringLiteral("notif-scope-all")))
    , m_markAll(textButton(QString(), QStringLiteral("notif-mark-all-read")))
    , m_clearAll(textButton(QString(), QStringLiteral("notif-clear-all")))
    , m_scroll(new QScrollArea)
    , m_content(new QWidget)
    , m_column(new QVBoxLayout(m_content))
    , m_dropped(new QWidget(this))
{
    // Children of a hidden widget are not shown, so whatever dropPool() moves in here stays off
    // the screen until it is deleted.
    m_dropped->hide();
    setObjectName(QStringLiteral("NotificationCenterScreen"));
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);

    m_settings->setObjectName(QStringLiteral("notif-settings"));
    m_settings->setIcon(QIcon());
    m_settings->setMinimumSize(44, 44);
    m_settings->setAutoRaise(true);
    m_settings->setCursor(Qt::PointingHandCursor);
    auto *gear = new ZelIcon(kIcons + QStringLiteral("general__settings.svg"), 24);
    auto *gearBox = new QHBoxLayout(m_settings);
    gearBox->setContentsMargins(0, 0, 0, 0);
    gearBox->addWidget(gear, 0, Qt::AlignCenter);
    // The icon lies on top of the button as a child widget; without this it would receive the
    // clicks meant for the button.
    gear->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_settings, &QToolButton::clicked, this,
            [] { ZelRouter::instance().push(QStringLiteral("/settings/notifications")); });

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new KitLargeTitle(l10n.notificationsTitle(), m_settings));

    auto *scopeRow = new QHBoxLayout(m_scope);
    scopeRow->setContentsMargins(0, 0, 0, 0);
    scopeRow->setSpacing(8);
    for (QPushButton *pill : {m_scopeThis, m_scopeAll}) {
        pill->setCheckable(true);
        scopeRow->addWidget(pill);
    }
    connect(m_scopeThis, &QPushButton::clicked, this,
            [this] { m_center.setScopeAll(false, current()); });
    connect(m_scopeAll, &QPushButton::clicked, this,
            [this] { m_center.setScopeAll(true, current()); });

    // The pointer is null until here, which is why rebuild() and applyTheme() check it before use.
    m_bar = new ActionBar(m_scope, {m_markAll, m_clearAll});
    column->addWidget(m_bar);
    connect(m_markAll, &QPushButton::clicked, this,
            [this] { detached(markAllRead(), QStringLiteral("notif_mark_all_read")); });
    connect(m_clearAll, &QPushButton::clicked, this,
            [this] { detached(clearAll(), QStringLiteral("notif_clear_all")); });

    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setObjectName(QStringLiteral("notif-list"));
    m_column->setContentsMargins(0, 0, 0, 32);
    m_column->setSpacing(0);
    m_column->addStretch(1);
    m_scroll->setWidget(m_content);
    // The page's background shows through the list in either theme
    // (setWidget turns the content's own fill on).
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    ZelPage::Options options;
    options.withAppBar = false;
    options.maxWidth = 640;
    auto *page = new ZelPage(body, options);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);

    // Pulling the list down has no desktop gesture: F5 and Ctrl+R refresh.
    for (const QKeySequence &key :
         {QKeySequence(Qt::Key_F5), QKeySequence(QStringLiteral("Ctrl+R"))}) {
        auto *shortcut = new QShortcut(key, this);
        // The keys work only while the focus is in this screen or one of its children, so other
        // parts of the window keep their own F5 and Ctrl+R.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &NotificationCenterScreen::refresh);
    }

    // Set before the first rebuild: a differing generation would make rebuild() start a names load
    // of its own, beside the one started below.
    m_namesGeneration = m_center.generation();
    connect(&m_center, &NotificationCenter::changed, this, &NotificationCenterScreen::rebuild);
    retranslate();
    armTimer();
    // Loading begins on a later turn of the event loop, after construction is complete. With the
    // screen as context object, the call is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] {
        detached(startUp(), QStringLiteral("notif_center_start"));
        detached(loadNames(), QStringLiteral("notif_center_names"));
    });
}

// The timer's callback holds a bare `this`, so a pending timer must not outlive the screen. Zero
// means none is pending.
NotificationCenterScreen::~NotificationCenterScreen()
{
    if (m_timer)
        m_clock->cancelTimer(m_timer);
}

// Empty when no workspace is selected; rebuild() then shows the empty state whatever the feeds
// hold.
QString NotificationCenterScreen::current() const
{
    const auto &ws = zelNotifier().state().workspace;
    return ws ? ws->id : QString();
}

// Each tick arms the next one. The id is cleared first, so that the destructor never cancels a
// timer that has already fired. The ticks matter even when no notification arrives: day labels and
// rows are made relative to m_now, and "today" becomes wrong after midnight.
void NotificationCenterScreen::armTimer()
{
    m_timer = m_clock->startTimer(kRebuildMs, [this] {
        m_timer = 0;
        rebuild();
        armTimer();
    });
}

// The counts come first because the tracked event carries their total. The feeds are then loaded
// with force, so one kept from an earlier visit is fetched again instead of being shown as it was.
QCoro::Task<> NotificationCenterScreen::startUp()
{
    QPointer<NotificationCenterScreen> self(this);
    auto counts = m_center.refreshCounts();
    co_await std::move(counts);
    if (!self)
        co_return;
    ZelAnalytics::instance().track(ZelEvents::notifCenterOpened(self->m_center.state().total()));
    auto loads = self->m_center.loadVisible(self->current(), true);
    co_await std::move(loads);
}

QCoro::Task<> NotificationCenterScreen::loadNames()
{
    QPointer<NotificationCenterScreen> self(this);
    const quint64 generation = m_center.generation();
    auto task = notificationWorkspaceNames(generation);
    const QMap<QString, QString> names = co_await std::move(task);
    // A read begun for an earlier generation is thrown away, or one user's workspace names could
    // appear under another's. The rebuild that notices the new generation starts the matching
    // read.
    if (!self || self->m_center.generation() != generation)
        co_return;
    self->m_names = names;
    self->rebuild();
}

void NotificationCenterScreen::refresh()
{
    detached(m_center.refresh(current()), QStringLiteral("notif_center_refresh"));
}

// The centre has already restored its state when the exception arrives, so only the message is
// left to do here. After the co_await the screen is reached through `self` alone, and with the
// screen gone the failure passes without a toast.
QCoro::Task<> NotificationCenterScreen::markAllRead()
{
    QPointer<NotificationCenterScreen> self(this);
    ZelAnalytics::instance().track(ZelEvents::notifMarkAllRead);
    try {
        auto task = m_center.markAllRead(current());
        co_await std::move(task);
    } catch (...) {
        if (self)
            AppToast::toast(self, ZelL10nContext::l10n(self).notificationsMarkAllReadFailed());
    }
}

// Follows the same pattern as markAllRead(): the centre undoes a failed call, and the screen only
// reports it while it exists.
QCoro::Task<> NotificationCenterScreen::clearAll()
{
    QPointer<NotificationCenterScreen> self(this);
    ZelAnalytics::instance().track(ZelEvents::notifClearAll);
    try {
        auto task = m_center.clearAll(current());
        co_await std::move(task);
    } catch (...) {
        if (self)
            AppToast::toast(self, ZelL10nContext::l10n(self).notificationsClearFailed());
    }
}

void NotificationCenterScreen::retranslate()
{
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    m_settings->setToolTip(l10n.notificationsSettingsTitle());
    m_settings->setAccessibleName(l10n.notificationsSettingsTitle());
    m_scopeThis->setText(l10n.notificationsScopeThis());
    m_scopeAll->setText(l10n.notificationsScopeAll());
    m_markAll->setText(l10n.notificationsMarkAllRead());
    m_clearAll->setText(l10n.notificationsClearAll());
    // Every pooled widget holds catalogue texts: the list is made anew.
    dropPool(m_pool);
    rebuild();
}

// Pill colours depend on isChecked(), so rebuild() sets the checked states before calling this.
// The bar is fitted last, because labels and minimum widths may have changed by then.
void NotificationCenterScreen::applyTheme()
{
    const ZelColors &c = zel();
    const QString link = QStringLiteral(
        "QPushButton { color: %1; background: transparent; border: none; padding: 6px 8px; }"
        "QPushButton:disabled { color: %2; }");
    for (QPushButton *b : {m_markAll, m_clearAll})
        restyle(b, link.arg(c.primary.text.q().name(), c.textDisabled.q().name()));
    const QString pill = QStringLiteral(
        "QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 16px;"
        " padding: 6px 14px; font-weight: %4; }");
    for (QPushButton *b : {m_scopeThis, m_scopeAll}) {
        const bool on = b->isChecked();
        // Room for the bold label of the selected pill.
        QFont bold = b->font();
        // The width is measured in bold for both pills, so selecting one does not shift its
        // neighbour. Padding and border of the sheet take 2 * 14 + 2 * 1 = 30 of the added 36: a
        // bold label 60 wide gives a minimum of 96.
        bold.setBold(true);
        b->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(b->text()) + 36);
        restyle(b, pill.arg(on ? c.primary.onFill.q().name() : c.textPrimary.q().name(),
                            on ? c.primary.fill.q().name() : c.surface.q().name(),
                            on ? c.primary.fill.q().name() : c.border.q().name(),
                            on ? QStringLiteral("700") : QStringLiteral("400")));
    }
    if (m_bar)
        m_bar->fit();
}

// Entries are guarded pointers, so a row deleted since the last rebuild is skipped rather than
// returned.
QList<NotificationRow *> NotificationCenterScreen::rows() const
{
    QList<NotificationRow *> out;
    for (const auto &row : m_rows) {
        if (row)
            out.append(row);
    }
    return out;
}

QStringList NotificationCenterScreen::headings() const
{
    return m_headings;
}

QStringList NotificationCenterScreen::dayLabels() const
{
    return m_days;
}

// Empties the pool as well, so no pointer to a widget awaiting deletion can be taken from it
// again.
void NotificationCenterScreen::dropPool(Pool &pool)
{
    // A row's own tap can lead here: dropped widgets leave the list at once
    // and are deleted once the event is over.
    auto drop = [this](QWidget *w) {
        w->hide();
        w->setParent(m_dropped);
        w->deleteLater();
    };
    for (QWidget *w : std::as_const(pool.widgets))
        drop(w);
    for (NotificationRow *row : std::as_const(pool.rows))
        drop(row);
    pool = Pool{};
}

// Returns the pooled widget for the key, or the one `make` creates, and records it in `next`.
// `make` does not run for a kept widget, so anything that can change under the same key must be
// set by the caller afterwards. The cast is unchecked: a key prefix must always go with the same
// widget type.
template <typename W, typename Make>
W *NotificationCenterScreen::reuse(const QString &key, Pool &old, Pool &next, Make make)
{
    // A key seen before in this rebuild (the same day heading twice, when
    // entries of one day are not adjacent) names a widget of its own: the
    // first one must stay pooled, or it would linger unlisted on the screen.
    QString unique = key;
    while (next.widgets.contains(unique))
        unique += QLatin1Char('+');
    W *w = nullptr;
    // Taking the widget out of `old` leaves there only what is no longer shown, which is what
    // rebuild() drops at the end.
    if (QWidget *kept = old.widgets.take(unique))
        w = static_cast<W *>(kept);
    else
        w = make();
    next.widgets.insert(unique, w);
    return w;
}

void NotificationCenterScreen::rebuild()
{
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    const NotificationCenterState &state = m_center.state();
    const QString cur = current();
    // Read once, so that all rows and day labels of one rebuild are measured against the same
    // moment.
    m_now = m_clock->now().toLocalTime();
    const QStringList visible = state.visibleAccIds(cur);
    if (m_center.generation() != m_namesGeneration) {
        // Another user's workspaces: their names go with them.
        m_namesGeneration = m_center.generation();
        m_names.clear();
        detached(loadNames(), QStringLiteral("notif_center_names"));
    }

    // While all workspaces are shown the pills stay, even if no other workspace is left; hiding
    // them would take away the way back to the single one.
    m_scope->setVisible(state.scopeAll || state.hasOtherWorkspaces(cur));
    if (m_bar)
        m_bar->fit();
    m_scopeThis->setChecked(!state.scopeAll);
    m_scopeAll->setChecked(state.scopeAll);
    m_scopeThis->setAccessibleName(l10n.notificationsScopeThis());
    m_scopeAll->setAccessibleName(l10n.notificationsScopeAll());
    bool anyUnread = false;
    bool anyEntry = false;
    bool allEmpty = true;
    // Unread is looked for in both the count and the entries, as a feed may not be loaded yet.
    // allEmpty survives only if every visible feed is present, idle, free of errors and without
    // entries, so the empty state does not flash up during a load. With no visible workspace at
    // all it stays true.
    for (const QString &accId : visible) {
        const NotificationFeed *feed = state.feed(accId);
        anyUnread =
            anyUnread || state.unreadByAcc.value(accId) > 0 || (feed && feed->hasUnreadEntry());
        anyEntry = anyEntry || (feed && !feed->entries.isEmpty());
        if (!feed || feed->loading || feed->error || !feed->entries.isEmpty())
            allEmpty = false;
    }
    m_markAll->setEnabled(anyUnread);
    m_clearAll->setEnabled(anyEntry);
    applyTheme();

    // Labels keep the colours they were made with: a new theme makes them anew.
    const QColor colour = zel().textSecondary.q();
    if (colour != m_poolColour) {
        dropPool(m_pool);
        m_poolColour = colour;
    }
    Pool old = std::move(m_pool);
    Pool next;
    QList<Item> items;
    m_rows.clear();
    m_headings.clear();
    m_days.clear();
    if (cur.isEmpty() || allEmpty) {
        auto *empty = reuse<QWidget>(QStringLiteral("empty"), old, next, [&] {
            auto *box = new QWidget;
            auto *layout = new QVBoxLayout(box);
            layout->setContentsMargins(0, 48, 0, 0);
            auto *state =
                new KitEmptyState(kIcons + QStringLiteral("general__notification.svg"),
                                  l10n.notificationsEmptyTitle(), l10n.notificationsEmptyMessage());
            state->setObjectName(QStringLiteral("notif-empty"));
            layout->addWidget(state);
            return box;
        });
        items.append(Item{empty, Qt::AlignHCenter});
    } else {
        // A single group needs no heading. A name not read yet falls back to the general word for
        // a workspace, and the rebuild after loadNames() puts the real one in.
        const bool headed = state.scopeAll && visible.size() > 1;
        for (const QString &accId : visible) {
            const QString heading =
                headed ? m_names.value(accId, l10n.settingsWorkspace()) : QString();
            buildGroup(accId, state.feed(accId), accId == cur, heading, old, next, items);
        }
    }
    m_pool = std::move(next);
    // Only a list whose order changed is laid out again.
    if (items != m_items) {
        // takeAt() hands over the layout item, not the widget: deleting it leaves the widget alive
        // in the content, ready to be added again in its new place. The trailing stretch goes too
        // and is put back below.
        while (QLayoutItem *item = m_column->takeAt(0))
            delete item;
        for (const Item &item : std::as_const(items)) {
            m_column->addWidget(item.widget, 0, item.align);
            // The layout would show a new child only on a later turn.
            item.widget->show();
        }
        m_column->addStretch(1);
        m_items = std::move(items);
    }
    // Dropped only after the comparison above. Deletion is deferred, so a widget made in this
    // rebuild cannot get the address of an old one and pass for it in that comparison.
    dropPool(old);
}

// Shows one of three things, or nothing for a feed that has finished empty. Entries win: a feed
// that has some is listed even while it loads or after an error. Without entries an error gives
// the retry panel, and what remains is a load under way, shown as a skeleton. A null feed is
// treated as the loading placeholder.
void NotificationCenterScreen::buildGroup(const QString &accId, const NotificationFeed *feed,
                                          bool isCurrent, const QString &heading, Pool &old,
                                          Pool &next, QList<Item> &items)
{
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    const NotificationFeed &shown = feed ? *feed : NotificationFeed::loadingPlaceholder();
    const bool empty = shown.entries.isEmpty();
    if (empty && !shown.loading && !shown.error)
        return;
    const ZelColors &c = zel();
    // The line break keeps keys of different workspaces apart: without it, workspace 1 with entry
    // 23 and workspace 12 with entry 3 would both give "123".
    const QString group = accId + QLatin1Char('\n');
    if (!heading.isEmpty()) {
        auto *label = reuse<QLabel>(QStringLiteral("heading:") + group, old, next, [&] {
            auto *made = plainLabel(heading, QStringLiteral("notif-heading-") + accId);
            made->setAccessibleDescription(QStringLiteral("heading"));
            made->setContentsMargins(16, 16, 16, 4);
            QFont f = zelText().titleSmall.font();
            f.setWeight(QFont::DemiBold);
            made->setFont(f);
            return made;
        });
        // The key holds the workspace id and not the name, so a name that arrives later changes
        // the kept label in place.
        if (label->text() != heading)
            label->setText(heading);
        items.append(Item{label, {}});
        m_headings.append(heading);
    }
    if (empty && shown.error) {
        // Whether the workspace is the current one goes into the panel's constructor and cannot be
        // changed later. The separate prefix makes a new panel when the current workspace changes.
        const QString panelKey =
            (isCurrent ? QStringLiteral("error:") : QStringLiteral("error-other:")) + group;
        auto *panel = reuse<QWidget>(panelKey, old, next, [&] {
            auto *retry = new QPushButton(l10n.commonRetry());
            retry->setObjectName(QStringLiteral("notif-retry-") + accId);
            // The id is captured by value, because the button stays in the pool long after this
            // call has returned.
            connect(retry, &QPushButton::clicked, this, [this, accId] {
                ZelAnalytics::instance().track(ZelEvents::uiErrorState(
                    QStringLiteral("notifications"), QStringLiteral("retry")));
                detached(m_center.load(accId), QStringLiteral("notif_retry"));
            });
            auto *made =
                new KitEmptyState(kIcons + QStringLiteral("interface__attention_circle.svg"),
                                  l10n.notificationsLoadFailed(),
                                  l10n.notificationsCheckConnection(), retry, true, !isCurrent);
            made->setObjectName(QStringLiteral("notif-error-") + accId);
            return made;
        });
        items.append(Item{panel, Qt::AlignHCenter});
        return;
    }
    if (empty) {
        auto *skeleton = reuse<QWidget>(QStringLiteral("loading:") + group, old, next, [&] {
            auto *made = new KitSkeletonRows(5, 40, false);
            made->setObjectName(QStringLiteral("notif-loading-") + accId);
            return made;
        });
        items.append(Item{skeleton, {}});
        return;
    }
    QString lastDay;
    QDate lastDate;
    for (const ZelNotificationEntry &entry : shown.entries) {
        const QDateTime created = QDateTime::fromSecsSinceEpoch(entry.createdAt).toLocalTime();
        // Entries come newest first: a date seen just before has its label already.
        const QString day =
            created.date() == lastDate ? lastDay : notificationDayLabel(created, m_now, l10n);
        lastDate = created.date();
        // Labels are compared, not dates, so neighbouring dates with the same label share one
        // heading. Two entries of 5 May followed by one of 4 May compute two labels; if these
        // differ, two headings appear.
        if (day != lastDay) {
            auto *label = reuse<QLabel>(QStringLiteral("day:") + group + day, old, next, [&] {
                auto *made = plainLabel(day, QStringLiteral("notif-day"));
                made->setAccessibleDescription(QStringLiteral("heading"));
                made->setContentsMargins(16, 12, 16, 4);
                QFont f = zelText().labelSmall.font();
                f.setBold(true);
                made->setFont(f);
                QPalette pal = made->palette();
                pal.setColor(QPalette::WindowText, c.textSecondary.q());
                made->setPalette(pal);
                return made;
            });
            items.append(Item{label, {}});
            m_days.append(day);
            lastDay = day;
        }
        QString key = group + entry.id;
        // The same id twice in one list still gets a row of its own.
        while (next.rows.contains(key))
            key += QLatin1Char('+');
        NotificationRow *row = old.rows.take(key);
        if (row) {
            row->setEntry(entry, m_now);
        } else {
            // The callback uses the entry the row hands it and does not capture the one from this
            // loop, since a kept row is given newer entries through setEntry().
            row = new NotificationRow(entry, m_now, [this](const ZelNotificationEntry &tapped) {
                ZelAnalytics::instance().track(
                    ZelEvents::notifItemOpened(notificationTypeBucket(tapped)));
                detached(m_center.open(tapped), QStringLiteral("notif_open"));
            });
        }
        next.rows.insert(key, row);
        items.append(Item{row, {}});
        m_rows.append(row);
    }
    if (shown.hasMore) {
        auto *more = reuse<QPushButton>(QStringLiteral("more:") + group, old, next, [&] {
            auto *made = textButton(QString(), QStringLiteral("notif-show-more-") + accId);
            made->setStyleSheet(
                QStringLiteral("QPushButton { color: %1; border: none; padding: 8px; }")
                    .arg(c.primary.text.q().name()));
            connect(made, &QPushButton::clicked, this, [this, accId] {
                detached(m_center.load(accId, true), QStringLiteral("notif_more"));
            });
            return made;
        });
        const QString text =
            shown.loadingMore ? l10n.notificationsLoadingMore() : l10n.notificationsShowMore();
        // Text and enabled state are set on each rebuild because the button is kept between them.
        // It is disabled while a page is loading, so a second click cannot ask for another one
        // meanwhile.
        if (more->text() != text)
            more->setText(text);
        more->setEnabled(!shown.loadingMore);
        items.append(Item{more, Qt::AlignHCenter});
    }
}

} // namespace zel
