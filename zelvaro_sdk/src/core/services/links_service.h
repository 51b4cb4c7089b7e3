#pragma once

#include "core/services/links_diff.h"
#include "models/zel_link.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>

namespace zel {

// Runs steps one after another, keeps the first failure and raises it at the
// end, so that one failed step does not stop the others.
class FirstError
{
public:
    void keep(std::exception_ptr error)
    {
        if (!m_first)
            m_first = std::move(error);
    }
    bool any() const { return bool(m_first); }
    void rethrowIfAny() const
    {
        if (m_first)
            std::rethrow_exception(m_first);
    }

private:
    std::exception_ptr m_first;
};

// Links actors to each other with the workspace's hierarchy edge type, and
// brings an actor's links to a wanted set.
class LinksService
{
public:
    static LinksService &instance();

    // Cached per workspace once known; raises MissingEdgeTypeException when
    // the workspace has none.
    QCoro::Task<ZelEdgeType> hierarchyType(QString accId);
    // Creates source → target for each distinct target (not empty, not the
    // source); every creation is tried, then the first failure is raised.
    QCoro::Task<QList<ZelLink>> link(QString accId, QString sourceActorId, QStringList targetIds);
    QCoro::Task<> unlink(QString accId, ZelLinkedActor linked);
    // Makes the links equal to the wanted set; every step is tried, then the
    // first failure is raised.
    QCoro::Task<> sync(QString accId, QString sourceActorId, QList<ZelLinkedActor> current,
                       QStringList wantedIds);
    QCoro::Task<QList<ZelLinkedActor>> linkedActors(QString accId, QString actorId);

    // Back to the state of a fresh process (tests).
    void resetForTest() { m_types.clear(); }

private:
    LinksService() = default;

    QHash<QString, ZelEdgeType> m_types;
};

} // namespace zel
