/*
 * Shows one actor as a list row built from three nested widgets: the card inside the context menu,
 * and that inside the swipe wrapper. A change of the actor, theme or language leads to one rebuild
 * that refreshes the swipe actions, card, menu entries and accessible label together. Swipes and
 * most menu entries end in the shared quick actions, whose changes come back through the actor's
 * listener. Work started from the row may outlast it, so actions hold the row weakly and the actor
 * by shared pointer.
 */
#include "actor_card_event.h"

#include "actor_quick_actions.h"
#include "actor_row_card.h"
#include "actor_row_texts.h"
#include "api/config.h"
#include "app_localizations.h"
#include "context_menu.h"
#include "models/zel_actor.h"
#include "quick_action_menu.h"
#include "row_menu_popup.h"
#include "utils/app_toast.h"
#include "utils/clock.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "widgets/ui/loader_service.h"
#include "zel_actor_quick_actions_api.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_swipe_actions.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>

#include <stdexcept>

namespace zel {

namespace {
// Shared by all rows and not owned: whoever sets a clock must keep it alive until it is replaced.
// Null means the system clock.
Clock *g_clock = nullptr;
Clock &clock()
{
    return g_clock ? *g_clock : Clock::system();
}
} // namespace

void ActorCardEvent::setClock(Clock *clock)
{
    g_clock = clock;
}

ActorCardEvent::ActorCardEvent(std::shared_ptr<ZelActor> actor, QString swipeList, QWidget *parent)
    : ZelWidget(parent)
    , m_actor(std::move(actor))
    , m_swipeList(std::move(swipeList))
{
    // The row reads the actor without null checks from here on, so it must be given one.
    Q_ASSERT(m_actor);
    m_card = new ActorRowCard(m_actor);
    m_menu = new ContextMenu({}, m_card, m_actor->id);
    m_menu->setObjectName(QStringLiteral("actor-list-") + m_actor->id);
    // Secondary clicks, long presses and the menu key all come through here.
    m_menu->installEventFilter(this);
    // The swipe wrapper is a child: it never outlives the row.
    m_swipe = new ZelSwipeActions(
        m_menu, {}, {},
        [this](const ZelSwipeAction &action, ZelSwipeTrigger trigger) {
            runQuickAction(action.id, trigger);
        },
        ActorRowCard::kMargin, ActorRowCard::kRadius, this);
    m_swipe->setObjectName(QStringLiteral("actor-swipe-") + m_actor->id);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Focus given to the row lands on the swipe wrapper; keys the wrapper leaves unhandled travel
    // up to the row's key handler.
    setFocusProxy(m_swipe);
    // The listener is added only after the card, menu and swipe wrapper exist, because a rebuild
    // uses all three.
    m_listener = m_actor->addListener([this] { rebuild(); }); // removed in the destructor
    rebuild();
}

ActorCardEvent::~ActorCardEvent()
{
    // The callback captures this row, and the actor can outlive it through other shared pointers.
    // Left registered, it would call into a destroyed widget.
    m_actor->removeListener(m_listener);
}

void ActorCardEvent::setOnTap(std::function<void()> onTap)
{
    // The handler is kept twice: the card runs it for clicks, and this copy serves the keyboard.
    m_onTap = onTap;
    m_card->setOnTap(std::move(onTap));
}

void ActorCardEvent::rebuild()
{
    ++m_rebuilds;
    const auto [leading, trailing] = ActorQuickActions::actionsFor(this, *m_actor);
    m_swipe->setActions(leading, trailing);
    // The card is given the current time with each refresh, from the same clock the spoken label
    // uses.
    m_card->refresh(clock().now());
    QList<Menu> entries;
    for (const auto &e : menuEntries())
        entries.append(Menu{e.title, e.action, QIcon(), e.svgIcon, false});
    m_menu->setEntries(entries);
    const QString label = semanticsLabel();
    m_swipe->setAccessibleName(label);
    setAccessibleName(label);
    // New content can change the row's height, so the parent layout has to ask for the size again.
    updateGeometry();
}

QString ActorCardEvent::semanticsLabel() const
{
    return ActorRowTexts::semanticsLabel(*m_actor, ZelL10nContext::l10n(this), clock().now());
}

int ActorCardEvent::heightForWidth(int width) const
{
    return m_swipe->heightForWidth(width);
}

QSize ActorCardEvent::sizeHint() const
{
    const QSize hint = m_swipe->sizeHint();
    // Before the first layout the width is 0, so the height is worked out for the hinted width;
    // later the real width decides it.
    const int w = width() > 0 ? width() : hint.width();
    return QSize(hint.width(), heightForWidth(w));
}

void ActorCardEvent::resizeEvent(QResizeEvent *)
{
    // The row has no layout, so the wrapper must be fitted to it by hand.
    m_swipe->setGeometry(rect());
}

void ActorCardEvent::applyTheme()
{
    // The menu's entries and the label are stored copies, so a new theme or language shows only
    // after they are built again.
    rebuild();
}

void ActorCardEvent::retranslate()
{
    rebuild();
}

void ActorCardEvent::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Without a handler the key is not consumed and goes on to the base class.
        if (m_onTap) {
            m_onTap();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    ZelWidget::keyPressEvent(event);
}

void ActorCardEvent::contextMenuEvent(QContextMenuEvent *event)
{
    // Takes the requests that reach the row itself; those sent to the inner menu widget are caught
    // in the event filter.
    openMenu();
    event->accept();
}

bool ActorCardEvent::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_menu && event->type() == QEvent::ContextMenu) {
        openMenu();
        // Returning true keeps the event from the menu widget, so the menu is opened once, by the
        // row.
        return true;
    }
    return ZelWidget::eventFilter(watched, event);
}

// Builds the entries from the actor's present state. For example, an actor with 3 unread
// reactions, starred and not muted gives read, unstar, copy_link and mute, in that order.
QList<ActorCardEvent::MenuEntry> ActorCardEvent::menuEntries()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    // The menu keeps the entries; it is a child of the row.
    const auto self = m_handle.weak();
    // Makes an action that looks the row up when it runs and does nothing if the row has gone.
    auto quick = [self](QString id) {
        return [self, id] {
            if (auto *row = ViewHandle<ActorCardEvent>::get(self))
                row->runQuickAction(id, ZelSwipeTrigger::menu);
        };
    };
    QList<MenuEntry> out;
    if (m_actor->unreadReactions > 0)
        out.append({QStringLiteral("read"), t.homeMenuMarkRead(),
                    zelIconPath("custom_icons__read_all.svg"), quick(QStringLiteral("read"))});
    if (m_actor->starred)
        out.append({QStringLiteral("unstar"), t.actorRowUnstar(),
                    zelIconPath("general__star_off.svg"), quick(QStringLiteral("unstar"))});
    else
        out.append({QStringLiteral("star"), t.actorRowStar(), zelIconPath("general__star.svg"),
                    quick(QStringLiteral("star"))});
    out.append(
        {QStringLiteral("copy_link"), t.actorRowCopyLink(), zelIconPath("files__copy.svg"), [self] {
             if (auto *row = ViewHandle<ActorCardEvent>::get(self))
                 row->copyLink();
         }});
    // Mute and unmute capture the actor alone, so they work even when the row has been removed
    // meanwhile.
    const auto actor = m_actor;
    if (!m_actor->isMuted())
        out.append({QStringLiteral("mute"), t.homeMenuMute(),
                    zelIconPath("general__notification_off.svg"),
                    [actor] { detached(mute(actor), QStringLiteral("actor_row_mute")); }});
    else
        out.append({QStringLiteral("unmute"), t.homeMenuUnmute(),
                    zelIconPath("general__notification.svg"),
                    [actor] { detached(unmute(actor), QStringLiteral("actor_row_unmute")); }});
    return out;
}

void ActorCardEvent::openMenu()
{
    // The quick-action menu needs a host above the row; without one, the same entries go into a
    // plain popup at the row's centre.
    if (qam::QuickActionMenu::maybeOf(this)) {
        m_menu->open();
        return;
    }
    QList<RowMenuPopup::Entry> entries;
    for (const auto &e : menuEntries())
        entries.append({e.title, e.action, e.svgIcon, false});
    const QPoint at = rect().center();
    RowMenuPopup::open(this, mapToGlobal(at), entries);
}

void ActorCardEvent::runQuickAction(const QString &actionId, ZelSwipeTrigger trigger)
{
    QPointer<ActorCardEvent> self(this);
    // The lambda captures nothing on purpose: the coroutine outlives the lambda object, and
    // captures would die with it. Parameters are copied into the coroutine's own frame and stay
    // valid across the wait.
    auto run = [](QPointer<ActorCardEvent> self, QString id, std::shared_ptr<ZelActor> actor,
                  QString list, ZelSwipeTrigger trigger) -> QCoro::Task<> {
        // Every change the action makes reaches the row through its actor
        // listener: nothing to rebuild here.
        co_await ActorQuickActions::run(self, id, actor, list, {}, trigger);
    };
    detached(run(self, actionId, m_actor, m_swipeList, trigger),
             QStringLiteral("actor_quick_action"));
}

void ActorCardEvent::copyLink()
{
    QString link;
    try {
        link = Config::actorUrl(m_actor->accId, m_actor->id, m_actor->isChat());
    } catch (const std::invalid_argument &e) {
        // An identifier such as "" or ".." names no page of the site: there
        // is no link to copy, and the clipboard keeps what it held.
        slog().warning(QStringLiteral("[actor_row] The actor has no link to copy"),
                       QString::fromUtf8(e.what()));
        return;
    }
    QGuiApplication::clipboard()->setText(link);
    AppToast::toast(this, ZelL10nContext::l10n(this).homeLinkCopied());
}

// Unlike the quick actions, the menu's mute and unmute change the actor only
// once the server has taken the change; a failure leaves the actor as it was
// and goes to the handler of uncaught errors.
QCoro::Task<> ActorCardEvent::mute(std::shared_ptr<ZelActor> actor)
{
    // A failure throws out of the wait, so the lines below run only on success.
    co_await LoaderService::show(ActorQuickActions::api().mute(actor));
    ZelActor::Changes change;
    // The 0 stands for a mute without an end, as the menu entry offers no duration.
    change.notificationSettings = ZelNotifSettings::create(0, clock());
    actor->update(change);
}

QCoro::Task<> ActorCardEvent::unmute(std::shared_ptr<ZelActor> actor)
{
    co_await LoaderService::show(ActorQuickActions::api().unmute(actor));
    actor->resetNotificationSettings();
}

} // namespace zel
