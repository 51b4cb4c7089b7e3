/*
 * Fetches and changes actors through a replaceable source and keeps one shared object per actor
 * id. Every request awaits the source and then passes its result through actor(), which either
 * adopts the fresh object or copies its values into the one already held. Holders of an actor thus
 * see later results without fetching again. A source has to be set before the first request.
 */
#include "core/services/actors_service.h"

#include <stdexcept>

namespace zel {

ActorsService &ActorsService::instance()
{
    static ActorsService service;
    return service;
}

ActorSource &ActorsService::source() const
{
    // The requests are coroutines, so this exception reaches their caller when the task is
    // awaited, not at the call itself.
    if (!m_source)
        throw std::logic_error("ActorsService has no actor source");
    return *m_source;
}

QCoro::Task<std::shared_ptr<ZelActor>> ActorsService::actorGet(QString accId, QString actorId)
{
    auto task = source().actorGet(std::move(accId), std::move(actorId));
    auto fresh = co_await std::move(task);
    co_return actor(fresh);
}

QCoro::Task<std::shared_ptr<ZelActor>> ActorsService::actorGetByRef(QString accId, qint64 formId,
                                                                    QString ref)
{
    auto task = source().actorGetByRef(std::move(accId), formId, std::move(ref));
    auto fresh = co_await std::move(task);
    co_return actor(fresh);
}

QCoro::Task<QList<std::shared_ptr<ZelActor>>> ActorsService::actorsFiltersGet(ActorFilter filter)
{
    auto task = source().actorsFiltersGet(std::move(filter));
    const auto page = co_await std::move(task);
    co_return actors(page);
}

QCoro::Task<std::shared_ptr<ZelActor>> ActorsService::createActor(ActorCreate create)
{
    auto task = source().createActor(std::move(create));
    auto fresh = co_await std::move(task);
    co_return actor(fresh);
}

QCoro::Task<std::shared_ptr<ZelActor>> ActorsService::updateActor(ActorUpdate update)
{
    auto task = source().updateActor(std::move(update));
    auto fresh = co_await std::move(task);
    co_return actor(fresh);
}

std::shared_ptr<ZelActor> ActorsService::actor(const std::shared_ptr<ZelActor> &fresh)
{
    // A null result is handed on as it is and leaves the map untouched.
    if (!fresh)
        return fresh;
    const auto it = m_actors.constFind(fresh->id);
    if (it == m_actors.constEnd()) {
        m_actors.insert(fresh->id, fresh);
        return fresh;
    }
    std::shared_ptr<ZelActor> held = it.value();
    // The source may return the very object that is held; there is nothing to copy then.
    if (held != fresh)
        held->updateAll(*fresh);
    return held;
}

QList<std::shared_ptr<ZelActor>>
ActorsService::actors(const QList<std::shared_ptr<ZelActor>> &fresh)
{
    QList<std::shared_ptr<ZelActor>> shared;
    shared.reserve(fresh.size());
    // Order, length and null entries are kept. An id that occurs twice yields the same pointer
    // twice, updated from the later entry.
    for (const auto &a : fresh)
        shared.append(actor(a));
    return shared;
}

void ActorsService::resetForTest()
{
    // Actors still held elsewhere live on, but the next result with their id starts a new shared
    // object.
    m_actors.clear();
    m_source.reset();
}

} // namespace zel
