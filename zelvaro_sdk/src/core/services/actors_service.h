#pragma once

#include "api/rpc/actor_source.h"
#include "models/zel_actor.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace zel {

// Keeps one ZelActor per identifier for the life of the process: every
// fetched copy is merged into the held one, so a change fetched anywhere is
// seen wherever that actor is shown.
class ActorsService
{
public:
    static ActorsService &instance();

    // Replaces the server calls (the actor wrappers at start-up, fakes in tests).
    void setSource(std::shared_ptr<ActorSource> source) { m_source = std::move(source); }

    // Throw what the source throws; std::logic_error when no source is set.
    QCoro::Task<std::shared_ptr<ZelActor>> actorGet(QString accId, QString actorId);
    QCoro::Task<std::shared_ptr<ZelActor>> actorGetByRef(QString accId, qint64 formId, QString ref);
    QCoro::Task<QList<std::shared_ptr<ZelActor>>> actorsFiltersGet(ActorFilter filter);
    // Writes return the shared actor of the identifier: an update refreshes
    // the held object in place and notifies its listeners.
    QCoro::Task<std::shared_ptr<ZelActor>> createActor(ActorCreate create);
    QCoro::Task<std::shared_ptr<ZelActor>> updateActor(ActorUpdate update);

    // The shared actor of a fresh copy: the fresh one when its identifier is
    // new, else the held one after taking the fresh one's values (its
    // listeners are notified).
    std::shared_ptr<ZelActor> actor(const std::shared_ptr<ZelActor> &fresh);
    // Each of a page, in the page's order.
    QList<std::shared_ptr<ZelActor>> actors(const QList<std::shared_ptr<ZelActor>> &fresh);

    std::shared_ptr<ZelActor> find(const QString &actorId) const { return m_actors.value(actorId); }
    qsizetype size() const { return m_actors.size(); }

    // Back to the state of a fresh process (tests).
    void resetForTest();

private:
    ActorsService() = default;
    ActorSource &source() const;

    QHash<QString, std::shared_ptr<ZelActor>> m_actors;
    std::shared_ptr<ActorSource> m_source;
};

} // namespace zel
