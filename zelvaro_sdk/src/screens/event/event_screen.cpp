/*
 * Puts one shared actor on screen: a header that is rebuilt from the actor, a tab strip, and a
 * stack whose pages are created on first use. The tab strip drives the stack: each change of tab
 * first makes sure the page exists and then selects it, and jumps from code go through the same
 * strip. Text quoted on the details page travels through a shared quote holder to the chat page.
 * Callbacks and coroutines can outlive the screen, so they hold a QPointer to it and keep their
 * own reference to the actor where they need one after a wait.
 */
#include "screens/event/event_screen.h"

#include "actor_listener.h"
#include "api/rpc/zel_api.h"
#include "app_localizations.h"
#include "core/actor_open/actor_commands.h"
#include "core/analytics/error_classifier.h"
#include "core/callkit/engine/call_kit_active_call.h"
#include "core/guard/guarded.h"
#include "core/routing/app_route.h"
#include "core/routing/nav_queries.h"
#include "core/routing/zel_router.h"
#include "event_info_panel.h"
#include "models/zel_actor.h"
#include "providers/zel.h"
#include "screens/chat/chat_quote_holder.h"
#include "screens/chat/chat_widget.h"
#include "screens/event/event_tab_details.h"
#include "screens/event/event_tabs.h"
#include "screens/event/event_telemetry.h"
#include "screens/event/event_top_bar.h"
#include "screens/meeting/preview/meeting_preview.h"
#include "utils/detached.h"
#include "widgets/actor_menu/actor_menu.h"
#include "widgets/sheets/menu_item.h"
#include "widgets/users/actor_users.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_page.h"

#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zel {

int EventScreen::startTab(const QString &tab)
{
    if (tab == QLatin1String("chat"))
        return 1;
    if (tab == QLatin1String("meeting"))
        return 2;
    return 0;
}

namespace {
qint64 myUserId()
{
    // Without a signed-in user the id is 0.
    const std::optional<ZelUser> &user = zelNotifier().state().user;
    return user ? user->id : 0;
}
} // namespace

EventScreen::EventScreen(std::shared_ptr<ZelActor> actor, QString tab, QWidget *parent)
    : ZelWidget(parent)
    , m_actor(actor ? std::move(actor) : std::make_shared<ZelActor>())
    , m_tab(std::move(tab))
    , m_quote(new ChatQuoteHolder(this))
{
    setObjectName(QStringLiteral("EventScreen"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QPointer<EventScreen> self(this);
    m_header = new ActorListener(m_actor, [self](QWidget *context) -> QWidget * {
        return self ? self->buildHeader(context) : new QWidget;
    });
    column->addWidget(m_header);
    const int start = startTab(m_tab);
    m_tabs = new EventTabs(m_actor, start);
    column->addWidget(m_tabs);
    m_stack = new QStackedWidget;
    // One empty stub per tab gives the stack its final number of indexes at once, so a tab index
    // is also a stack index before the pages exist.
    for (int i = 0; i < EventTabs::kCount; ++i)
        m_stack->addWidget(new QWidget);
    column->addWidget(m_stack, 1);
    connect(m_tabs, &EventTabs::currentChanged, this, [this](int index) {
        ensurePage(index);
        m_stack->setCurrentIndex(index);
    });
    // The strip was created on the start tab before the signal was connected, so the first page is
    // built and selected by hand here.
    ensurePage(start);
    m_stack->setCurrentIndex(start);

    ZelPage::Options options;
    options.withAppBar = false;
    options.maxWidth = 840;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ZelPage(body, options));
}

QWidget *EventScreen::buildHeader(QWidget *)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QPointer<EventScreen> self(this);
    // Runs again whenever the header is rebuilt, so the star state passed in is the one the actor
    // has at that moment.
    column->addWidget(new EventTopBar(
        m_actor->starred, [] { ZelRouter::instance().pop(); },
        [self] {
            if (!self)
                return;
            EventTelemetry::control(QStringLiteral("star"), QStringLiteral("event"),
                                    self->m_actor->starred ? QStringLiteral("off")
                                                           : QStringLiteral("on"));
            // A refused change is nobody's to handle here: it reaches the
            // uncaught-error recorder and the star stays as it was.
            detached(self->toggleStar(), QStringLiteral("actor/starred/update"));
        },
        [self] {
            if (!self)
                return;
            EventTelemetry::control(QStringLiteral("more"));
            self->openMore();
        }));
    column->addWidget(new EventInfoPanel(m_actor, myUserId(), [self] {
        if (self)
            self->openEventInfo();
    }));
    return box;
}

void EventScreen::ensurePage(int index)
{
    // Does nothing for an index outside the tabs or for a page that already exists, which is why a
    // page keeps its state when the user leaves its tab and returns.
    if (index < 0 || index >= EventTabs::kCount || m_pages[size_t(index)])
        return;
    const QPointer<EventScreen> self(this);
    QWidget *page = nullptr;
    switch (index) {
    case 0:
        page = new EventTabDetails(
            m_actor, m_tab == QLatin1String("createRequestAccess"),
            [self](const QString &text) {
                if (self)
                    self->quote(text);
            },
            [self] {
                if (self)
                    self->animateTo(3);
            });
        break;
    case 1:
        page = new ChatWidget(m_actor, m_quote, 0, false);
        break;
    case 2:
        page = new MeetingPreview(m_actor, CallKitActiveCall());
        break;
    default:
        page = new ActorUsers(m_actor);
        break;
    }
    // The page goes in at the stub's index and pushes the stub one further, so removing the stub
    // restores the indexes of the later tabs. The swap can change which widget the stack shows, so
    // callers set the current index afterwards.
    QWidget *stub = m_stack->widget(index);
    m_stack->insertWidget(index, page);
    m_stack->removeWidget(stub);
    stub->deleteLater();
    m_pages[size_t(index)] = page;
}

void EventScreen::quote(const QString &text)
{
    // The composer shows the holder's text as its quote; a new quote replaces it.
    m_quote->setText(QString());
    m_quote->setText(text);
    animateTo(1);
}

int EventScreen::currentTab() const
{
    return m_tabs->currentIndex();
}

void EventScreen::animateTo(int index)
{
    m_tabs->animateTo(index);
}

EventTabDetails *EventScreen::details() const
{
    // Null until the page has been built, since the cast of a null pointer gives null.
    return qobject_cast<EventTabDetails *>(m_pages[0]);
}

ChatWidget *EventScreen::chat() const
{
    return qobject_cast<ChatWidget *>(m_pages[1]);
}

EventTopBar *EventScreen::topBar() const
{
    // Looked up on each call because a rebuilt header holds a new bar; do not keep the pointer.
    return m_header->content() ? m_header->content()->findChild<EventTopBar *>() : nullptr;
}

EventInfoPanel *EventScreen::infoPanel() const
{
    return m_header->content() ? m_header->content()->findChild<EventInfoPanel *>() : nullptr;
}

void EventScreen::showEvent(QShowEvent *event)
{
    ZelWidget::showEvent(event);
    // A widget is shown again after every hide, for example when the user comes back to it; the
    // flag limits the marking to the first time.
    if (m_firstShown)
        return;
    m_firstShown = true;
    const QPointer<EventScreen> self(this);
    // A zero timer runs on a later turn of the event loop, so showing the screen does not wait for
    // the request to be started.
    QTimer::singleShot(0, this, [self] {
        if (self)
            detached(self->markViewed(), QStringLiteral("reaction_create"));
    });
}

void EventScreen::applyTheme()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, zel().surface);
    setPalette(pal);
    setAutoFillBackground(true);
}

QCoro::Task<> EventScreen::markViewed()
{
    // The coroutine may finish after the screen is gone, so it works on its own reference to the
    // actor and touches members only after checking self.
    const std::shared_ptr<ZelActor> actor = m_actor;
    const qint64 userId = myUserId();
    const QPointer<EventScreen> self(this);
    const std::optional<ReactionsStats> mine = actor->getUserReactions(userId);
    // Nothing is sent if this user's view is already recorded or the actor is frozen. The run is
    // still counted and announced below.
    if (!(mine && mine->view) && !actor->freeze) {
        // Filled by the callback through a reference, which stays valid during the wait because
        // the variable lives in the coroutine's frame.
        std::optional<ApiFailure> failure;
        ZelEventParameters keys;
        keys.append(
            {QString::fromLatin1("reaction_type"), ZelEventValue(QString::fromLatin1("view"))});
        auto task = guardedAsync(
            [actor] {
                return zelApi().reaction.create(actor->accId, actor->id, ReactionType::view);
            },
            QString::fromLatin1("reaction_create"), keys,
            [&failure](const ApiFailure &f) { failure = f; });
        auto result = co_await std::move(task);
        // A failure that says the view was already applied counts as success, so the local actor
        // catches up with the server.
        if (result || (failure && isAlreadyAppliedFailure(*failure)))
            actor->addReaction(userId, ReactionType::view);
    }
    if (self) {
        ++m_viewMarks;
        Q_EMIT viewMarked();
    }
}

QCoro::Task<> EventScreen::toggleStar()
{
    // The new value is fixed before the wait. The actor is updated only after the call succeeds,
    // even if the screen has closed by then, because other holders share it; only the signal needs
    // the screen.
    const std::shared_ptr<ZelActor> actor = m_actor;
    const bool starred = !actor->starred;
    const QPointer<EventScreen> self(this);
    auto call = zelApi().actor.actorStarredUpdate(actor->accId, actor->id, starred);
    co_await std::move(call);
    ZelActor::Changes changes;
    changes.starred = starred;
    actor->update(changes);
    if (self)
        Q_EMIT starChanged();
}

void EventScreen::openMore()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    MenuItem info;
    // The info entry is added to the actor's menu and is named after what openEventInfo() will
    // open: a person for a one-to-one chat, otherwise the event.
    info.title = m_actor->isP2pChat() ? t.eventUserInfo() : t.eventInfo();
    info.svgIcon = zelIconPath("interface__information_circle.svg");
    const QPointer<EventScreen> self(this);
    info.action = [self] {
        if (self)
            self->openEventInfo();
    };
    showActorMenu(m_actor, this, {info});
}

void EventScreen::openEventInfo()
{
    // A one-to-one chat leads to the other person's page instead of the event's info page.
    if (m_actor->isP2pChat()) {
        detached(
            zelNotifier().commands().goUserInfo(m_actor->p2pChatUser().id, QStringLiteral("event")),
            QStringLiteral("user info"));
        return;
    }
    const NavEventInfoQ query(QStringLiteral("event"));
    Routes::eventInfo.push(&query, std::any(m_actor));
}

} // namespace zel
