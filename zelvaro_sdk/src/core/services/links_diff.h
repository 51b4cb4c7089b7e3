#pragma once

#include "models/zel_link.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace zel {

// How an actor's links differ from a wanted set of targets.
struct LinksDiff
{
    QStringList toAdd;              // target identifiers, in the wanted order
    QList<ZelLinkedActor> toRemove; // existing links, in their order
    bool isEmpty() const { return toAdd.isEmpty() && toRemove.isEmpty(); }
};

LinksDiff diffLinks(const QList<ZelLinkedActor> &current, const QStringList &wanted);

// The targets a link request creates edges to: not empty, not the source,
// each once, in their first order.
QStringList linkTargets(const QString &source, const QStringList &targets);

// A workspace has no edge type of the name the links need.
class MissingEdgeTypeException : public std::runtime_error
{
public:
    MissingEdgeTypeException(QString workspaceId, QString typeName = QStringLiteral("hierarchy"));
    const QString &workspaceId() const { return m_workspaceId; }
    const QString &typeName() const { return m_typeName; }

private:
    QString m_workspaceId;
    QString m_typeName;
};

} // namespace zel
