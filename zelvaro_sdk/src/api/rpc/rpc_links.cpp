/*
 * Reads, creates and deletes links between actors, pairing each JSON-RPC call with a REST twin.
 * Each RpcLinks method builds the JSON-RPC parameters and a lambda for the REST request, and
 * fallbackCall hands both to RestFallback. Whichever route answers, the code after the await reads
 * the result in the same way, so a twin has to return the shape that the JSON-RPC call would give.
 * The parse functions hold the checks and filters and make no calls themselves.
 */
#include "api/rpc/rpc_links.h"

#include "api/http/api_client.h"
#include "api/http/rest_fallback.h"
#include "api/rpc/rpc_call.h"

#include <QHash>
#include <QSet>

namespace zel {

namespace {

// method is needed twice, once inside the JSON-RPC callable and once for RestFallback itself, so
// it is copied while params and rest are moved.
QCoro::Task<Json> fallbackCall(QString method, Json params, RestFallback::RestCall rest)
{
    RestFallback::RpcCall rpc = rpcCallFor(method, std::move(params));
    auto task = RestFallback::instance().call(method, std::move(rpc), std::move(rest));
    Json result = co_await std::move(task);
    co_return result;
}

} // namespace

ZelLink parseCreatedEdge(const Json &result)
{
    const Json *edge = jr::find(result, "edge");
    // The reply may be the edge itself or may wrap it. A top-level id wins: {"id": "7", "edge":
    // {}} is read as it stands, while {"edge": {"id": "7"}} is unwrapped first.
    const bool nested = !jr::find(result, "id") && edge && edge->is_object();
    ZelLink link = ZelLink::fromJson(nested ? *edge : result);
    // Without an id the link could not be passed to edgeDelete later, so such a reply counts as an
    // error.
    if (link.id.isEmpty())
        throw RpcException(QStringLiteral("invalid_response"),
                           QStringLiteral("edge/create returned no edge id"));
    return link;
}

QList<ZelLinkedActor> parseLinkedActors(const Json &result, const QString &actorId,
                                        qint64 edgeTypeId)
{
    // Nodes are indexed first because an edge names its target only by id. If a node id repeats,
    // the last one is kept.
    QHash<QString, ZelActorRef> nodes;
    const Json *nodeList = jr::find(result, "nodes");
    for (const Json &item : jsonObjects(nodeList ? *nodeList : Json())) {
        ZelActorRef ref = ZelActorRef::fromJson(item);
        nodes.insert(ref.id, std::move(ref));
    }
    QList<ZelLinkedActor> linked;
    QSet<QString> taken;
    const Json *edges = jr::find(result, "edges");
    for (const Json &item : jsonObjects(edges ? *edges : Json())) {
        const ZelLink link = ZelLink::fromJson(item);
        // Keeps only edges that leave actorId and have the wanted type. The graph/get request does
        // not send the type, so for that route the selection happens here.
        if (link.source != actorId || link.edgeTypeId != edgeTypeId)
            continue;
        const auto node = nodes.constFind(link.target);
        // Skips an edge whose target is not among the nodes, a link of the actor to itself, and a
        // further edge to a target already taken. For actor A with edges to B, B, A and C, the
        // result is B with its first edge, then C.
        if (node == nodes.constEnd() || node->id == actorId || taken.contains(node->id))
            continue;
        taken.insert(node->id);
        linked.append(ZelLinkedActor{*node, link});
    }
    return linked;
}

QCoro::Task<ZelEdgeType> RpcLinks::edgeTypeGet(QString accId)
{
    RestFallback::RestCall rest = [accId]() -> QCoro::Task<Json> {
        auto task = ApiClient::instance().rest(
            QStringLiteral("GET"), QLatin1String("/edge_types/") + encodePathSegment(accId),
            QStringLiteral("GET /edge_types"));
        const Json reply = co_await std::move(task);
        for (const Json &type : restList(reply)) {
            const Json *name = jr::find(type, "name");
            // The JSON-RPC call asks for the type by name, but this endpoint returns a list, so
            // the twin picks the first entry with exactly that name.
            if (name && name->is_string() && name->get<std::string>() == "hierarchy")
                co_return type;
        }
        // Without a match the result is an empty object, which goes through ZelEdgeType::fromJson
        // like any other reply.
        co_return Json::object();
    };
    auto task = fallbackCall(QStringLiteral("edge_type/get"),
                             Json{{"accId", js(accId)}, {"name", "hierarchy"}}, std::move(rest));
    const Json result = co_await std::move(task);
    co_return ZelEdgeType::fromJson(result);
}

QCoro::Task<ZelLink> RpcLinks::edgeCreate(QString accId, ZelLinkRequest request)
{
    Json params = Json{{"accId", js(accId)}};
    const Json body = request.toJson();
    // The link fields go beside accId at the top level, and a body key named accId would replace
    // it. The REST twin puts accId in the path and sends the body alone.
    for (const auto &[key, value] : body.items())
        params[key] = value;
    RestFallback::RestCall rest = [accId, request]() -> QCoro::Task<Json> {
        auto task = ApiClient::instance().rest(
            QStringLiteral("POST"), QLatin1String("/actors/link/") + encodePathSegment(accId),
            QStringLiteral("POST /actors/link"), request.toJson(), {},
            {{QStringLiteral("forceDirection"), QStringLiteral("true")}});
        const Json reply = co_await std::move(task);
        co_return restData(reply);
    };
    auto task = fallbackCall(QStringLiteral("edge/create"), std::move(params), std::move(rest));
    const Json result = co_await std::move(task);
    co_return parseCreatedEdge(result);
}

QCoro::Task<> RpcLinks::edgeDelete(QString accId, QString edgeId)
{
    // The REST twin addresses the edge alone; its reply is not read.
    RestFallback::RestCall rest = [edgeId]() -> QCoro::Task<Json> {
        auto task = ApiClient::instance().rest(
            QStringLiteral("DELETE"), QLatin1String("/actors/link/") + encodePathSegment(edgeId),
            QStringLiteral("DELETE /actors/link"), std::nullopt, {}, {}, true);
        // Awaited for its errors alone; the RestCall type still needs a Json result, hence the
        // empty object below.
        co_await std::move(task);
        co_return Json::object();
    };
    auto task = fallbackCall(QStringLiteral("edge/delete"),
                             Json{{"accId", js(accId)}, {"edgeId", js(edgeId)}}, std::move(rest));
    co_await std::move(task);
}

QCoro::Task<QList<ZelLinkedActor>> RpcLinks::linkedActors(QString accId, QString actorId,
                                                          qint64 edgeTypeId)
{
    // Captures the actor and the edge type but not accId, which only the JSON-RPC parameters
    // carry.
    RestFallback::RestCall rest = [actorId, edgeTypeId]() -> QCoro::Task<Json> {
        auto task = ApiClient::instance().rest(
            QStringLiteral("GET"),
            QLatin1String("/graph/linked_actors/") + encodePathSegment(actorId),
            QStringLiteral("GET /graph/linked_actors"), std::nullopt, {},
            {{QStringLiteral("edgeTypeId"), QString::number(edgeTypeId)}});
        const Json reply = co_await std::move(task);
        co_return restData(reply);
    };
    auto task = fallbackCall(QStringLiteral("graph/get"),
                             Json{{"accId", js(accId)}, {"actorId", js(actorId)}}, std::move(rest));
    const Json result = co_await std::move(task);
    // Both routes end in this parser, so order, filtering and the removal of duplicates are the
    // same whichever one answered.
    co_return parseLinkedActors(result, actorId, edgeTypeId);
}

} // namespace zel
