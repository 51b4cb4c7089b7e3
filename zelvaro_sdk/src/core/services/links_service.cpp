/*
 * Runs an actor's link changes against the server, one awaited call after another. Creating and
 * listing links first need the workspace's hierarchy edge type, which is fetched once and then
 * served from m_types. A sync goes through diffLinks, then link for the additions and unlink for
 * each removal.
 */
#include "core/services/links_service.h"

#include "api/rpc/zel_api.h"

namespace zel {

LinksService &LinksService::instance()
{
    static LinksService service;
    return service;
}

QCoro::Task<ZelEdgeType> LinksService::hierarchyType(QString accId)
{
    if (const auto it = m_types.constFind(accId); it != m_types.constEnd())
        co_return ZelEdgeType(it.value());
    auto task = zelApi().links.edgeTypeGet(accId);
    const ZelEdgeType type = co_await std::move(task);
    // An id of 0 counts as no such type. Throwing before the insert keeps the miss out of the
    // cache, so a later call asks the server again.
    if (type.id == 0)
        throw MissingEdgeTypeException(accId);
    m_types.insert(accId, type);
    co_return type;
}

QCoro::Task<QList<ZelLink>> LinksService::link(QString accId, QString sourceActorId,
                                               QStringList targetIds)
{
    const QStringList targets = linkTargets(sourceActorId, targetIds);
    if (targets.isEmpty())
        co_return QList<ZelLink>{};
    auto typeTask = hierarchyType(accId);
    const ZelEdgeType type = co_await std::move(typeTask);
    QList<ZelLink> created;
    FirstError errors;
    for (const QString &target : targets) {
        try {
            auto task =
                zelApi().links.edgeCreate(accId, ZelLinkRequest{sourceActorId, target, type.id});
            created.append(co_await std::move(task));
        } catch (...) {
            errors.keep(std::current_exception());
        }
    }
    // A failure raised here hides the created list from the caller, although the edges made before
    // and after the failed one exist on the server.
    errors.rethrowIfAny();
    co_return created;
}

QCoro::Task<> LinksService::unlink(QString accId, ZelLinkedActor linked)
{
    auto task = zelApi().links.edgeDelete(accId, linked.link.id);
    co_await std::move(task);
}

QCoro::Task<> LinksService::sync(QString accId, QString sourceActorId,
                                 QList<ZelLinkedActor> current, QStringList wantedIds)
{
    const LinksDiff diff = diffLinks(current, wantedIds);
    if (diff.isEmpty())
        co_return;
    // Additions run before removals, and a failed addition does not hold the removals back. When
    // both fail, the caller gets the error from link, because it was kept first.
    FirstError errors;
    if (!diff.toAdd.isEmpty()) {
        try {
            auto task = link(accId, sourceActorId, diff.toAdd);
            co_await std::move(task);
        } catch (...) {
            errors.keep(std::current_exception());
        }
    }
    for (const ZelLinkedActor &linked : diff.toRemove) {
        try {
            auto task = unlink(accId, linked);
            co_await std::move(task);
        } catch (...) {
            errors.keep(std::current_exception());
        }
    }
    errors.rethrowIfAny();
}

QCoro::Task<QList<ZelLinkedActor>> LinksService::linkedActors(QString accId, QString actorId)
{
    auto typeTask = hierarchyType(accId);
    const ZelEdgeType type = co_await std::move(typeTask);
    auto task = zelApi().links.linkedActors(accId, actorId, type.id);
    co_return co_await std::move(task);
}

} // namespace zel
