#pragma once

#include "models/json_read.h"
#include "models/zel_link.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace zel {

// The link of an "edge/create" reply: read from "edge" when the reply has no
// "id" of its own. An empty identifier raises "invalid_response".
ZelLink parseCreatedEdge(const Json &result);
// The actors that actorId links to with edges of edgeTypeId, each once, in the
// order of the edges.
QList<ZelLinkedActor> parseLinkedActors(const Json &result, const QString &actorId,
                                        qint64 edgeTypeId);

// Edges between actors; every operation falls back to its REST twin.
class RpcLinks
{
public:
    QCoro::Task<ZelEdgeType> edgeTypeGet(QString accId);
    QCoro::Task<ZelLink> edgeCreate(QString accId, ZelLinkRequest request);
    QCoro::Task<> edgeDelete(QString accId, QString edgeId);
    QCoro::Task<QList<ZelLinkedActor>> linkedActors(QString accId, QString actorId,
                                                    qint64 edgeTypeId);
};

} // namespace zel
