/*
 * Shows one home tab as a paged list whose loader, realtime adapter and header all work on one
 * controller. The selected chip and the workspace are the shared state: loadPage() reads them when
 * it is called, so a change is stored first and the controller refreshed after it. Choosing a chip
 * also decides whether the realtime adapter stays registered with the events notifier. A first
 * page asked for while the socket is down leaves a flag that starts one catch-up request when the
 * socket connects. Coroutines hold the list through guarded pointers and check them again after a
 * wait.
 */
#include "screens/home/events_list.h"
#include "screens/home/home_nav_bar.h"

#include "screens/chat/chat_create.h"
#include "widgets/ui/popup_service.h"

#include "api/rpc/rpc_actor.h"
#include "api/rpc/zel_api.h"
#include "api/ws/ws_api.h"
#include "app_localizations.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/events/events.h"
#include "core/guard/guarded.h"
#include "core/routing/zel_router.h"
#include "core/services/actors_service.h"
#include "kit_empty_state.h"
#include "providers/zel.h"
#include "screens/home/home_actor_row.h"
#include "screens/home/home_list_header.h"
#include "screens/home/home_top_bar.h"
#include "screens/workspaces/streams_dialog.h"
#include "smart_list.h"
#include "utils/logger.h"
#include "zel_localization_scope.h"
#include "zel_page.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace zel {

namespace {
Events *g_eventsForTest = nullptr;

const Logger &homeLog()
{
    return Logger::named(QStringLiteral("Home"));
}
} // namespace

void EventsList::setEventsForTest(Events *events)
{
    g_eventsForTest = events;
}

Events &EventsList::events()
{
    return g_eventsForTest ? *g_eventsForTest : Events::instance();
}

// The selection starts as a copy of the first chip, so homeChipsFor() must give at least one.
// m_chips is declared before m_selected in the class, and that order makes the copy valid here.
EventsList::EventsList(ZelSelectedWorkspace workspace, QWidget *bottomBar, SmartListType type,
                       QWidget *parent)
    : ZelWidget(parent)
    , m_workspace(std::move(workspace))
    , m_type(type)
    , m_chips(homeChipsFor(type))
    , m_selected(m_chips.first())
    , m_bottomBar(bottomBar)
{
    QPointer<EventsList> self(this);
    // The loader can be called through the controller at any time, so it goes through the guarded
    // pointer and gives an empty page once the list is gone.
    m_controller = new ActorListController(
        [type](const std::shared_ptr<ZelActor> &actor, const std::shared_ptr<ZelActor> *,
               const std::shared_ptr<ZelActor> *) { return makeHomeActorRow(actor, type); },
        [self](int offset, int limit) -> QCoro::Task<QList<std::shared_ptr<ZelActor>>> {
            if (!self)
                co_return {};
            // Calls are made outside co_await expressions: g++ 12 destroys
            // argument temporaries there twice.
            auto page = self->loadPage(offset, limit);
            co_return co_await std::move(page);
        },
        [](const std::shared_ptr<ZelActor> &actor) { return actor->updated().toLocalTime(); }, type,
        {}, this);
    // The adapter and the controller are children of this widget, so both still exist while the
    // destructor body runs and compares m_realtime.
    m_realtime = new EventsActorList(m_controller, this);

    const AppLocalizations &l10n = ZelL10nContext::l10n(parent);
    const bool chats = type == SmartListType::chats;
    auto *topBar = new HomeTopBar(
        m_workspace.name,
        [] {
            ZelAnalytics::instance().track(ZelEvents::workspaceSwitcherOpened);
            ZelRouter::instance().push(QStringLiteral("/workspaces"));
        },
        chats ? QStringLiteral("packages/zelvaro_sdk/assets/icons/communication__comment_add.svg")
              : QStringLiteral("packages/zelvaro_sdk/assets/icons/general__calendar_add.svg"),
        chats ? l10n.homeNewChat() : l10n.homeNewEvent(), [this] { compose(); });
    m_header = new HomeListHeader(
        chats ? l10n.homeTitleChats() : l10n.homeTitleEvents(), topBar,
        chats ? l10n.homeSearchChatsHint() : l10n.homeSearchEventsHint(), [this] { openSearch(); },
        m_chips, m_selected.key(),
        [this](QWidget *pill, const EventChip &chip) { onChipTapped(pill, chip); });

    SmartList::Options options;
    options.padding = QMargins(0, 4, 0, 112); // room for the tab bar
    options.chat = false;
    options.dayHeaders = !chats;
    options.emptyView = new EmptyWidgetBox;
    options.header = m_header;
    options.cacheExtent = 600;
    m_list = new SmartList(m_controller, options);
    // eventFilter() watches the viewport to notice the first paint that shows rows.
    m_list->viewport()->installEventFilter(this);

    // A page without a title bar, its content at most 760 wide; the page hosts
    // the quick-action menus of the rows.
    ZelPage::Options page;
    page.withAppBar = false;
    page.maxWidth = 760;
    m_content = new ZelPage(m_list, std::move(page), this);
    if (m_bottomBar) {
        m_bottomBar->setParent(this);
        m_bottomBar->raise();
    }

    // The first page does not wait for the realtime socket: what changed
    // between that page and the socket coming up is asked for once it is up.
    // A session that ends drops its catch-up: nothing of it may reach the
    // server (its cards would ask for avatars) once the sign-out began.
    connect(&zelNotifier(), &Zel::signingOut, this, [this] {
        m_sessionEnding = true;
        m_firstPageUnfollowed = false;
    });
    // The flag is cleared before the request starts, so one missed first page causes one catch-up.
    // If the socket then drops and connects again, nothing is asked for unless another first page
    // was loaded while it was down.
    connect(&zelApi().ws, &WsApi::connectedChanged, this, [this](bool connected) {
        if (!connected || !m_firstPageUnfollowed || m_sessionEnding)
            return;
        m_firstPageUnfollowed = false;
        guardedUnawaited(
            [self = QPointer<EventsList>(this)]() -> QCoro::Task<> {
                if (!self)
                    co_return;
                // The task is made on its own line for the same reason as in the page loader
                // above.
                auto catchUp = self->catchUpWithRealtime();
                co_await std::move(catchUp);
            },
            QStringLiteral("events_realtime_catch_up"));
    });

    // After the current build work: follow the realtime stream, load the streams.
    QTimer::singleShot(0, this, [this] {
        // Being bound to this widget, the timer does not fire if the list is destroyed before the
        // event loop runs again.
        registerRealtime(true);
        guardedUnawaited(
            [self = QPointer<EventsList>(this)]() -> QCoro::Task<> {
                if (!self)
                    co_return;
                auto load = self->loadCustomStreams();
                co_await std::move(load);
            },
            QStringLiteral("events_custom_streams_start"));
    });
}

// Unregisters only when this list's adapter is still the registered one. Another list may have
// registered since, and clearing the notifier then would cut that one off.
EventsList::~EventsList()
{
    // The events notifier must not keep a list that is gone.
    if (events().actorsController() == m_realtime)
        events().setActorsController(nullptr);
}

QString EventsList::listName() const
{
    return m_type == SmartListType::chats ? QStringLiteral("chats") : QStringLiteral("events");
}

// The name in the switcher is updated even for the same workspace id, while the rows are reloaded
// only for a different id. The new workspace has to be stored before the refresh, because
// loadPage() takes its ids from m_workspace.
void EventsList::setWorkspace(ZelSelectedWorkspace workspace)
{
    const bool other = workspace.id != m_workspace.id;
    m_workspace = std::move(workspace);
    m_header->topBar()->switcher()->setName(m_workspace.name);
    if (other)
        m_controller->refresh();
}

void EventsList::registerRealtime(bool on)
{
    events().setActorsController(on ? m_realtime : nullptr);
}

QCoro::Task<QList<std::shared_ptr<ZelActor>>> EventsList::loadPage(int offset, int limit)
{
    // Decided before the request is sent, since changes can be missed from that moment until the
    // socket connects. Later pages leave the flag alone, and chips other than "All" need no
    // catch-up because they do not follow the stream. The catch-up itself also passes here with
    // offset 0, so if the socket has dropped again by then, the flag is set for the next
    // connection.
    if (offset == 0)
        m_firstPageUnfollowed = m_selected.all && !zelApi().ws.isConnected();
    ActorFilter filter;
    filter.accId = m_workspace.id;
    filter.formId = m_workspace.formIdEvents();
    filter.limit = limit;
    filter.offset = offset;
    filter.listType = smartListTypeName(m_type);
    filter.linkedToActorId = m_selected.streamId;
    filter.queryData = m_selected.filter;
    filter.reactionName = m_selected.reactionName;
    filter.starred = m_selected.starred;
    auto task = ActorsService::instance().actorsFiltersGet(std::move(filter));
    co_return co_await std::move(task);
}

QCoro::Task<> EventsList::catchUpWithRealtime()
{
    QPointer<EventsList> self(this);
    // The chip's key is kept to compare after the wait. If the user chose another chip meanwhile,
    // this answer belongs to a list no longer shown and is dropped.
    const QString chip = m_selected.key();
    auto load = loadPage(0, SmartListControllerBase::kPageSize);
    const QList<std::shared_ptr<ZelActor>> page = co_await std::move(load);
    // Asked on its own: the list's own loads go on as they were.
    if (!self || m_sessionEnding || m_selected.key() != chip || !m_selected.all)
        co_return;
    // The records held are the shared ones, already brought up to date by the
    // answer: the new ones join, and the order follows the dates.
    QList<std::shared_ptr<ZelActor>> fresh;
    // Records the controller already holds are left out so that none appears twice. With A, B and
    // C in the answer and A and C held, only B is added.
    for (const std::shared_ptr<ZelActor> &actor : page)
        if (!m_controller->holds(smartListRecordId(actor)))
            fresh.append(actor);
    if (!fresh.isEmpty())
        m_controller->addItems(fresh);
    // Called even when nothing new came, because the answer may have changed the dates of records
    // already in the list.
    m_controller->addItems({});
}

// A second tap on the selected chip does nothing, which saves a reload. A chip with an action is
// let through every time, since changeChip() runs the action without making that chip the selected
// one.
void EventsList::onChipTapped(QWidget *pill, const EventChip &chip)
{
    if (!chip.action && chip.key() == m_selected.key())
        return;
    changeChip(pill, chip);
}

// An action chip returns early and leaves the selection, the rows and the realtime registration
// untouched. For a filter chip the selection must be stored before the row is rebuilt and the list
// refreshed, as both read m_selected.
void EventsList::changeChip(QWidget *pill, const EventChip &chip)
{
    Q_UNUSED(pill);
    ZelAnalytics::instance().track(ZelEvents::homeFilterSelected(listName(), chip.filterId()));
    if (chip.action) {
        chip.action();
        return;
    }
    registerRealtime(chip.all);
    m_selected = chip;
    rebuildChips();
    m_controller->refresh();
    // The tapped chip slides to the row's start once the new row is laid out.
    const QString key = chip.key();
    // The key is captured by value and not the pill: the tapped pill belongs to the row that
    // rebuildChips() has just replaced, so its counterpart is looked up in the new one. If no pill
    // has the key, scrollToPill() gets null and does nothing.
    QTimer::singleShot(0, this, [this, key] {
        HomeFilterChips *row = m_header->chipRow();
        row->scrollToPill(row->pillFor(key));
    });
}

// The header is null until the constructor has built it, so an earlier call has nothing to update.
// The chips are not touched here because each pill retranslates itself.
void EventsList::retranslate()
{
    if (!m_header)
        return;
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    const bool chats = m_type == SmartListType::chats;
    m_header->setTexts(chats ? l10n.homeTitleChats() : l10n.homeTitleEvents(),
                       chats ? l10n.homeSearchChatsHint() : l10n.homeSearchEventsHint());
    m_header->topBar()->setComposeLabel(chats ? l10n.homeNewChat() : l10n.homeNewEvent());
}

void EventsList::rebuildChips()
{
    m_header->setChips(m_chips, m_selected.key());
    Q_EMIT chipsChanged();
}

// Adds the chips of the starred streams, followed by the one that opens the streams dialog. A
// workspace without a streams form counts as loaded at once, with no request. A failed or empty
// answer also counts as loaded but leaves the chips as they were.
QCoro::Task<> EventsList::loadCustomStreams()
{
    const std::optional<qint64> form = m_workspace.formIdStreams();
    if (!form) {
        m_streamsLoaded = true;
        co_return;
    }
    QPointer<EventsList> self(this);
    // Copied out before the wait, so the request needs nothing from the widget, which may be
    // destroyed before the answer comes.
    const QString accId = m_workspace.id;
    const SmartListType type = m_type;
    auto guarded = guardedAsync(
        [accId, form, type]() -> QCoro::Task<RpcActorFilterList> {
            RpcActor rpc;
            auto call = rpc.actorFilterList(accId, form, 100, 0, type, homeStreamsQuery(type));
            co_return co_await std::move(call);
        },
        QStringLiteral("events_custom_streams"));
    auto result = co_await std::move(guarded);
    if (!self)
        co_return;
    m_streamsLoaded = true;
    if (!result || result->actors.isEmpty()) {
        Q_EMIT chipsChanged();
        co_return;
    }
    // All streams are kept for the dialog, but only the starred ones get a chip. With three
    // streams of which one is starred, two chips are added: that stream's and the manage chip.
    m_streams = ActorsService::instance().actors(result->actors);
    for (const std::shared_ptr<ZelActor> &stream : m_streams)
        if (stream->starred)
            m_chips.append(homeStreamChip(*stream));
    m_chips.append(homeManageStreamsChip([this] { showStreamsFilter(); }));
    rebuildChips();
}

void EventsList::showStreamsFilter()
{
    QPointer<EventsList> self(this);
    // The dialog's callback checks the guarded pointer, since it may be called when the list no
    // longer exists.
    StreamsDialog::open(this, m_streams, [self](const std::shared_ptr<ZelActor> &stream) {
        if (self)
            self->streamUpdated(stream);
    });
}

// Keeps one chip per starred stream: a stream that already has a chip is not added again, and one
// that lost its star is removed by id.
void EventsList::streamUpdated(const std::shared_ptr<ZelActor> &stream)
{
    const auto sameStream = [&](const EventChip &c) { return c.streamId == stream->id; };
    if (stream->starred) {
        if (std::none_of(m_chips.begin(), m_chips.end(), sameStream))
            m_chips.append(homeStreamChip(*stream));
    } else {
        m_chips.removeIf(sameStream);
    }
    // A newly added chip lands behind the manage chip, which must stay last. From All, A, manage,
    // starring B first gives All, A, manage, B and then All, A, B, manage.
    const auto gear = std::find_if(m_chips.begin(), m_chips.end(),
                                   [](const EventChip &c) { return c.manageStreams; });
    if (gear != m_chips.end()) {
        // Copied before the erase, which invalidates the iterator.
        const EventChip moved = *gear;
        m_chips.erase(gear);
        m_chips.append(moved);
    }
    rebuildChips();
}

// Events are composed on a page of their own, while a chat is created in a popup over this list.
void EventsList::compose()
{
    ZelAnalytics::instance().track(ZelEvents::homeComposeTapped(listName()));
    if (m_type != SmartListType::chats) {
        ZelRouter::instance().push(QStringLiteral("/event/create"));
        return;
    }
    auto *picker = new ChatCreate(m_workspace.id);
    picker->setObjectName(QStringLiteral("homeCreateChatPopup"));
    PopupService::showModalPopup(picker, this, ZelL10nContext::l10n(this).homeCreateChatTitle());
}

void EventsList::openSearch()
{
    const bool chats = m_type == SmartListType::chats;
    ZelAnalytics::instance().track(ZelEvents::searchOpened(listName()));
    ZelRouter::instance().push(chats ? QStringLiteral("/search/chat")
                                     : QStringLiteral("/search/event"));
}

void EventsList::setBottomBar(QWidget *bar)
{
    // Without this check, setting the current bar again would delete the very bar that is to be
    // shown. A null bar just removes the old one.
    if (bar == m_bottomBar)
        return;
    if (m_bottomBar) {
        m_bottomBar->hide();
        m_bottomBar->deleteLater();
    }
    m_bottomBar = bar;
    if (m_bottomBar) {
        m_bottomBar->setParent(this);
        placeBottomBar();
        m_bottomBar->show();
    }
}

void EventsList::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    // The content and the bar are placed by hand, not by a layout, because the bar has to overlap
    // the content.
    m_content->setGeometry(rect());
    placeBottomBar();
}

void EventsList::placeBottomBar()
{
    if (m_bottomBar) {
        // Only the bar itself covers the list; the list stays usable beside it.
        const QSize hint = m_bottomBar->sizeHint();
        const int w = std::min(hint.width(), width());
        // The room of the bar's shadow hangs below the edge (it is clipped
        // there): the glass keeps its own distance from the bottom.
        const auto *nav = qobject_cast<const HomeNavBar *>(m_bottomBar);
        const int overhang = nav ? nav->overhang() : 0;
        // Centred, and pushed down by the overhang. In a list of 400 by 800 with a hint of 300 by
        // 90 and an overhang of 10, the bar starts at x 50 and y 720 and ends at 810, 10 pixels
        // below the edge.
        m_bottomBar->setGeometry((width() - w) / 2, height() - hint.height() + overhang, w,
                                 hint.height());
        m_bottomBar->raise();
    }
}

bool EventsList::eventFilter(QObject *watched, QEvent *event)
{
    // Counts only a paint with rows both held and live, so painting an empty list does not end the
    // wait. m_painted makes it happen once.
    if (!m_painted && event->type() == QEvent::Paint && m_list && watched == m_list->viewport() &&
        m_controller->count() > 0 && m_list->liveRowCount() > 0) {
        m_painted = true;
        // The start-up figures read this line.
        homeLog().info(QStringLiteral("home list painted: %1 rows (%2)")
                           .arg(m_list->liveRowCount())
                           .arg(listName()));
        // Emitted from the event loop, after the paint event being filtered here has been
        // delivered.
        QTimer::singleShot(0, this, [this] { Q_EMIT firstPagePainted(); });
    }
    return ZelWidget::eventFilter(watched, event);
}

} // namespace zel
