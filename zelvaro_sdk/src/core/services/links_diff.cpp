/*
 * Compares links and targets without any server call: one function works out which links to create
 * and which to delete, the other cleans a target list before edges are made from it. Both skip
 * empty target identifiers and keep the order of their input.
 */
#include "core/services/links_diff.h"

#include <QSet>

namespace zel {

LinksDiff diffLinks(const QList<ZelLinkedActor> &current, const QStringList &wanted)
{
    QSet<QString> wantedSet;
    for (const QString &id : wanted) {
        if (!id.isEmpty())
            wantedSet.insert(id);
    }
    QSet<QString> existing;
    for (const ZelLinkedActor &link : current)
        existing.insert(link.actor.id);

    LinksDiff diff;
    // Wanted b, c against links to a, b gives toAdd c and toRemove a. A repeated new identifier is
    // added twice here; LinksService::link drops the repeat through linkTargets.
    for (const QString &id : wanted) {
        if (!id.isEmpty() && !existing.contains(id))
            diff.toAdd.append(id);
    }
    for (const ZelLinkedActor &link : current) {
        if (!wantedSet.contains(link.actor.id))
            diff.toRemove.append(link);
    }
    return diff;
}

QStringList linkTargets(const QString &source, const QStringList &targets)
{
    QStringList kept;
    for (const QString &id : targets) {
        if (!id.isEmpty() && id != source && !kept.contains(id))
            kept.append(id);
    }
    return kept;
}

// The base class is initialised first, so the message reads both strings before they are moved
// into the members.
MissingEdgeTypeException::MissingEdgeTypeException(QString workspaceId, QString typeName)
    : std::runtime_error(QString(QStringLiteral("MissingEdgeTypeException: no \"") + typeName +
                                 QStringLiteral("\" edge type in workspace ") + workspaceId)
                             .toStdString())
    , m_workspaceId(std::move(workspaceId))
    , m_typeName(std::move(typeName))
{}

} // namespace zel
