/*
 * Keeps a section with an event's linked actors in step with the server. State changes go through
 * setState(), which stores the new State, has rebuild() make a fresh block from it and emits
 * stateChanged(). add() and remove() set busy, wait for the server, clear busy and then run
 * load(), after a failure too, so the list shown comes from a load and not from local edits. Since
 * other tasks can run during a wait, each coroutine checks that the widget still lives and takes
 * m_state afresh afterwards.
 */
#include "screens/event/event_linked_actors.h"

#include "app_localizations.h"
#include "core/events/events_decisions.h"
#include "core/guard/guarded.h"
#include "core/services/links_service.h"
#include "providers/zel.h"
#include "screens/event/event_telemetry.h"
#include "utils/app_toast.h"
#include "utils/detached.h"
#include "widgets/linked_actors/actor_picker_widget.h"
#include "widgets/linked_actors/linked_actors_block.h"
#include "zel_localization_scope.h"

#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

namespace zel {

namespace {
// Operation names of the guarded steps (a literal inside a coroutine body
// does not compile with g++ 12).
const QString kLinkedActorsLoad = QStringLiteral("linked_actors_load");
const QString kLinkedActorsLink = QStringLiteral("linked_actors_link");
const QString kLinkedActorsUnlink = QStringLiteral("linked_actors_unlink");
} // namespace

EventLinkedActors::EventLinkedActors(std::shared_ptr<ZelActor> event, QWidget *parent)
    : ZelWidget(parent)
    , m_event(std::move(event))
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("eventLinkedActors"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // What the block offers depends on the shared state as well: without a workspace there is no
    // add action. This path rebuilds without emitting stateChanged().
    connect(&zelNotifier(), &Zel::changed, this, [this] { rebuild(); });
    const QString id = m_event ? m_event->id : QString();
    m_subscription = eventsController().listen([this, id](const EventMsg &msg) {
        if (msg.type != EventMsgType::createEdge && msg.type != EventMsgType::deleteEdge)
            return;
        if (edgeEventTouches(msg.payload, id))
            reload();
    });
    rebuild();
    reload();
}

EventLinkedActors::~EventLinkedActors() = default;

void EventLinkedActors::reload()
{
    detached(load(), kLinkedActorsLoad);
}

bool EventLinkedActors::canModify() const
{
    // A null event counts as not modifiable, which keeps add() and remove(), which need an event,
    // out of the block's actions.
    return m_event && m_event->privs.modify;
}

void EventLinkedActors::setState(State state)
{
    m_state = std::move(state);
    rebuild();
    Q_EMIT stateChanged();
}

QCoro::Task<> EventLinkedActors::load()
{
    QPointer<EventLinkedActors> self(this);
    // Numbers this load. If load 1 still waits when load 2 starts, m_generation becomes 2; load 1
    // then finds 1 != 2 and drops its answer, whichever of them ends first.
    const int generation = ++m_generation;
    // A copy of the current state keeps the links already loaded, so they stay visible during a
    // reload, while an old error or notice goes away.
    State next = m_state;
    next.loading = true;
    next.error.reset();
    next.unsupported = false;
    setState(std::move(next));
    const QString accId = m_event ? m_event->accId : QString();
    const QString actorId = m_event ? m_event->id : QString();
    std::exception_ptr error;
    QList<ZelLinkedActor> links;
    try {
        links = co_await LinksService::instance().linkedActors(accId, actorId);
    } catch (...) {
        error = std::current_exception();
    }
    std::optional<ApiFailure> failure;
    // Done before the check of self, so a failure is reported even if the view is gone.
    if (error)
        failure = reportGuardedFailure(error, kLinkedActorsLoad);
    if (!self)
        co_return;
    ++m_loadsEnded;
    // An older load that ends late changes nothing: the newest one decides.
    if (generation != m_generation) {
        // The state is the same, but loadsEnded() has grown, and listeners learn of it here.
        Q_EMIT stateChanged();
        co_return;
    }
    // Starts from the state as it is now: busy may have changed during the wait, and the earlier
    // copy would undo that.
    State done = m_state;
    done.loading = false;
    // A failure leaves the loaded links in place. A server without this feature gives a notice,
    // other failures an error text.
    if (failure) {
        if (failure->kind() == ApiFailureKind::unsupportedServer)
            done.unsupported = true;
        else
            done.error = ZelL10nContext::l10n(this).linkedLoadFailed();
    } else {
        done.loaded = std::move(links);
    }
    setState(std::move(done));
}

// Needs a non-null event. The failure toast comes before the new load, and the reference is taken
// by value so that its title is still there for the toast.
QCoro::Task<> EventLinkedActors::add(ZelActorRef ref)
{
    QPointer<EventLinkedActors> self(this);
    State busy = m_state;
    busy.busy = true;
    setState(std::move(busy));
    const QString accId = m_event->accId;
    const QString actorId = m_event->id;
    QStringList targets; // no braced list: g++ 12 cannot keep one in a coroutine frame
    targets.append(ref.id);
    std::exception_ptr error;
    try {
        co_await LinksService::instance().link(accId, actorId, targets);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        reportGuardedFailure(error, kLinkedActorsLink);
        if (self)
            AppToast::toast(this, ZelL10nContext::l10n(this).linkedLinkFailed(ref.title));
    }
    if (!self)
        co_return;
    // Only busy is cleared, on a fresh copy, so the result of a load that ended meanwhile is kept.
    State idle = m_state;
    idle.busy = false;
    setState(std::move(idle));
    co_await load();
}

// Unlinking needs the whole link, not just the actor's id, so the id is looked up among the loaded
// links and the first match is taken. Without a match it returns before busy is set.
QCoro::Task<> EventLinkedActors::remove(ZelActorRef ref)
{
    QPointer<EventLinkedActors> self(this);
    if (!m_state.loaded)
        co_return;
    std::optional<ZelLinkedActor> link;
    for (const ZelLinkedActor &l : *m_state.loaded) {
        if (l.actor.id == ref.id) {
            // Copied, because a load that ends during the wait replaces the list it came from.
            link = l;
            break;
        }
    }
    if (!link)
        co_return;
    State busy = m_state;
    busy.busy = true;
    setState(std::move(busy));
    const QString accId = m_event->accId;
    std::exception_ptr error;
    try {
        co_await LinksService::instance().unlink(accId, *link);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        reportGuardedFailure(error, kLinkedActorsUnlink);
        if (self)
            AppToast::toast(this, ZelL10nContext::l10n(this).linkedUnlinkFailed(ref.title));
    }
    if (!self)
        co_return;
    State idle = m_state;
    idle.busy = false;
    setState(std::move(idle));
    co_await load();
}

void EventLinkedActors::openPicker()
{
    EventTelemetry::control(QStringLiteral("link_actor"));
    const auto &workspace = zelNotifier().state().workspace;
    // Gives the picker the ids of the system forms and of the actors already linked; either set is
    // empty when its source is not there.
    QSet<qint64> systemForms;
    if (workspace)
        for (const SystemForm &form : workspace->systemForms)
            systemForms.insert(form.id);
    QSet<QString> linked;
    if (m_state.loaded)
        for (const ZelLinkedActor &l : *m_state.loaded)
            linked.insert(l.actor.id);
    QPointer<EventLinkedActors> self(this);
    showActorPickerPopup(
        this, m_event->accId, systemForms,
        [self](const ZelActorRef &ref) {
            if (self)
                detached(self->add(ref), kLinkedActorsLink);
        },
        linked);
}

void EventLinkedActors::retranslate()
{
    rebuild();
}

void EventLinkedActors::rebuild()
{
    if (m_block) {
        // The old block may be running the tap that led here: it goes later.
        m_block->hide();
        m_block->deleteLater();
        m_block = nullptr;
    }
    QList<ZelActorRef> refs;
    if (m_state.loaded)
        for (const ZelLinkedActor &l : *m_state.loaded)
            refs.append(l.actor);
    const bool modify = canModify();
    // Someone who may modify still gets the block with no links, since that is where adding
    // starts.
    if (!modify && refs.isEmpty() && !m_state.error && !m_state.unsupported)
        return; // nothing at all, also while the first load runs
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    // False until a first load succeeds and while a link or unlink call runs, so no second change
    // starts from the block. A mere reload leaves it true.
    const bool ready = m_state.loaded.has_value() && !m_state.busy;
    QPointer<EventLinkedActors> self(this);
    LinkedActorsBlock::Fields f;
    f.actors = refs;
    f.loading = m_state.loading || m_state.busy;
    f.error = m_state.error;
    if (m_state.unsupported)
        f.notice = t.linkedServerUnsupported();
    f.onRetry = [self] {
        if (self)
            self->reload();
    };
    // Actions that do not apply are left unset. Adding asks for more than removing: a server that
    // supports links and a known workspace.
    if (modify && ready)
        f.onRemove = [self](const ZelActorRef &ref) {
            if (self)
                detached(self->remove(ref), kLinkedActorsUnlink);
        };
    if (modify && ready && !m_state.unsupported && zelNotifier().state().workspace)
        f.onAdd = [self] {
            if (self)
                self->openPicker();
        };
    m_block = new LinkedActorsBlock(std::move(f), this);
    m_column->addWidget(m_block);
}

} // namespace zel
