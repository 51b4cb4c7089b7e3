/*
 * Reads edges and edge types from JSON leniently, with empty text or 0 as the fallback, and builds
 * the request body for a new edge from its two ends and type.
 */
#include "models/zel_link.h"

namespace zel {

ZelLink ZelLink::fromJson(const Json &json)
{
    ZelLink l;
    l.id = jr::textForm(json, "id", {});
    l.source = jr::textForm(json, "source", {});
    l.target = jr::textForm(json, "target", {});
    l.edgeTypeId = jr::lenientInt(json, "edgeTypeId", 0);
    return l;
}

Json ZelLinkRequest::toJson() const
{
    return Json{{"source", source.toStdString()},
                {"target", target.toStdString()},
                {"edgeTypeId", edgeTypeId}};
}

ZelEdgeType ZelEdgeType::fromJson(const Json &json)
{
    ZelEdgeType t;
    t.id = jr::lenientInt(json, "id", 0);
    return t;
}

} // namespace zel
