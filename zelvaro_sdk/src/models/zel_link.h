#pragma once

#include "models/json_read.h"
#include "models/zel_actor_ref.h"

#include <QString>

namespace zel {

// An edge between two actors.
struct ZelLink
{
    QString id;
    QString source;
    QString target;
    qint64 edgeTypeId = 0;

    // Never fails.
    static ZelLink fromJson(const Json &json);
    bool operator==(const ZelLink &) const = default;
};

// The body of an edge creation.
struct ZelLinkRequest
{
    QString source;
    QString target;
    qint64 edgeTypeId = 0;

    Json toJson() const;
};

// An edge type of a workspace.
struct ZelEdgeType
{
    qint64 id = 0;

    // Never fails; "name" and "isTree" are read but not kept.
    static ZelEdgeType fromJson(const Json &json);
    bool operator==(const ZelEdgeType &) const = default;
};

// An actor linked to another by an edge.
struct ZelLinkedActor
{
    ZelActorRef actor;
    ZelLink link;
    bool operator==(const ZelLinkedActor &) const = default;
};

} // namespace zel
