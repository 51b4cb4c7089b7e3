/*
 * Applies incoming JSON changes to the rows of one list controller. Edits look up the loaded actor
 * by id, change that shared object in place and ask for a re-sort; adding and removing go through
 * the controller. Changes for an actor that is not loaded are ignored, and so is everything when
 * there is no controller.
 */
#include "screens/home/events_actor_list.h"

#include "core/guard/guarded.h"
#include "core/services/actors_service.h"
#include "models/zel_reaction.h"
#include "utils/detached.h"

namespace zel {

namespace {

// The account id is read from the model itself; without one an empty Json is passed on.
std::shared_ptr<ZelActor> actorOf(const Json &model)
{
    const Json *accId = jr::find(model, "accId");
    return ZelActor::fromJson(model, accId ? *accId : Json());
}

// These types decide in addEntry both whether the user's reaction is recorded and whether the
// actor is fetched again.
bool changesExecutionState(ReactionType type)
{
    return type == ReactionType::sign || type == ReactionType::done || type == ReactionType::reject;
}

} // namespace

EventsActorList::EventsActorList(ActorListController *controller, QObject *parent)
    : RealtimeActorList(parent)
    , m_controller(controller)
{}

SmartListType EventsActorList::listType() const
{
    return m_controller ? m_controller->type() : SmartListType::events;
}

// Searches the loaded items one by one and returns the shared actor itself, so changes to it reach
// the list. Null means the actor is not loaded.
std::shared_ptr<ZelActor> EventsActorList::rootActor(const QString &actorId) const
{
    if (!m_controller)
        return nullptr;
    for (int i = 0; i < m_controller->count(); ++i) {
        if (m_controller->at(i)->id == actorId)
            return m_controller->at(i);
    }
    return nullptr;
}

bool EventsActorList::containsActor(const QString &actorId) const
{
    return rootActor(actorId) != nullptr;
}

void EventsActorList::resort()
{
    // A burst of frames re-sorts once, after the frames already waiting on
    // the event loop: the view repaints no earlier than that anyway.
    if (m_resortPending)
        return;
    m_resortPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the sort, so a change that arrives during it can queue another. With
            // this object as the context, Qt drops the call if the list is destroyed first.
            m_resortPending = false;
            if (m_controller)
                m_controller->addItems({});
        },
        Qt::QueuedConnection);
}

void EventsActorList::updateActor(const Json &model)
{
    // This parse only supplies field values; the actor already in the list remains the one in use.
    const auto fresh = actorOf(model);
    const auto root = rootActor(fresh->id);
    if (!root)
        return;
    // Only the fields the change describes: the update time, the star and the
    // read counts stay the list's own, so an edit elsewhere never moves a row.
    ZelActor::Changes changes;
    changes.title = fresh->titleField();
    changes.description = fresh->description;
    changes.access = fresh->access;
    changes.data = fresh->data;
    changes.privs = fresh->privs;
    root->update(changes);
    resort();
}

void EventsActorList::addActorIfInRange(const Json &model)
{
    // The actor returned by the service goes into the list, not the one just parsed.
    if (m_controller)
        m_controller->addItemOnlyIfInRange(ActorsService::instance().actor(actorOf(model)));
}

void EventsActorList::replaceAccess(const QString &actorId, const Json &model)
{
    const auto root = rootActor(actorId);
    if (!root)
        return;
    // Only the access is taken from the model; whatever else it holds is ignored.
    ZelActor::Changes changes;
    changes.access = actorOf(model)->access;
    root->update(changes);
    resort();
}

void EventsActorList::removeActor(const QString &actorId)
{
    if (m_controller)
        m_controller->removeWhere([&](const auto &actor) { return actor->id == actorId; });
}

void EventsActorList::addEntry(const QString &rootId, const Json &model)
{
    const auto root = rootActor(rootId);
    if (!root)
        return;
    ZelReaction reaction = ZelReaction::fromJson(model);
    // Copied now because the reaction is moved away below, while its type is still needed after
    // that. The user id is likewise read before the move.
    const ReactionType type = reaction.type;
    if (changesExecutionState(type))
        root->addReaction(reaction.user.id, type);
    root->addNewReaction(std::move(reaction));
    resort();
    if (!changesExecutionState(type))
        return;
    // The server recomputes the execution state; the refreshed copy merges
    // into the shared actor in place. The list is re-sorted either way.
    detached(
        [](QPointer<EventsActorList> self, QString accId, QString rootId) -> QCoro::Task<> {
            // The outer lambda captures nothing and takes its values as parameters, since
            // parameters are kept in the coroutine's frame while captures would go with the
            // temporary lambda.
            auto refresh = [accId, rootId]() -> QCoro::Task<> {
                auto fetch = ActorsService::instance().actorGet(accId, rootId);
                co_await std::move(fetch);
            };
            auto task = guardedAsync(std::move(refresh), QStringLiteral("refresh_execution_state"));
            co_await std::move(task);
            // The list may have been destroyed during the fetch; the QPointer is null then.
            if (self)
                self->resort();
        }(QPointer<EventsActorList>(this), root->accId, rootId),
        QStringLiteral("refresh_execution_state"));
}

void EventsActorList::editEntry(const QString &rootId, const Json &model)
{
    const auto root = rootActor(rootId);
    if (!root || !root->lastReaction)
        return;
    ZelReaction reaction = ZelReaction::fromJson(model);
    // A row holds only its latest reaction, so edits of older ones change nothing here.
    if (root->lastReaction->id != reaction.id)
        return;
    // A new object replaces the old one, so whoever still holds the old pointer sees no change.
    root->lastReaction = std::make_shared<const ZelReaction>(std::move(reaction));
    resort();
}

void EventsActorList::deleteEntry(const QString &rootId, const Json &model)
{
    const auto root = rootActor(rootId);
    if (!root || !root->lastReaction)
        return;
    // Only the id is needed from the model, and deleting an older entry leaves the row alone.
    if (root->lastReaction->id != idOf(jr::find(model, "id")))
        return;
    root->deleteLastReaction();
    resort();
}

void EventsActorList::setOtherUsersReadTime(const QString &rootId, const Json &model)
{
    const auto root = rootActor(rootId);
    if (!root)
        return;
    ZelActor::Changes changes;
    changes.maxReadTimeOtherUsers = ReadReaction::fromJson(model).readTime;
    // No re-sort follows: the read time changes on the actor and the row keeps its place.
    root->update(changes);
}

} // namespace zel
