/*
 * Creates, lists, edits and deletes reactions under a root actor. Create and update share
 * reactionCall, which parses the reply as one reaction, while remove and readUpdate go through
 * rpcEmptyCall. The calls whose replies are parsed into reactions ask for the same related records
 * through reactionWith, so a change there affects create, list and update alike.
 * createTranscriptNote stands apart and posts over REST.
 */
#include "api/rpc/rpc_reaction.h"

#include "api/http/api_client.h"
#include "api/rpc/rpc_call.h"

namespace zel {

namespace {

Json reactionWith()
{
    return Json::array({"user", "attachments", "parentActor:user"});
}

Json objectOrEmpty(Json value)
{
    // Null, arrays and plain values become {}, so a field passed through here reaches the server
    // as an object.
    return value.is_object() ? std::move(value) : Json::object();
}

QCoro::Task<ZelReaction> reactionCall(const char *method, Json params)
{
    auto task = rpcCall(QString::fromLatin1(method), std::move(params));
    const Json result = co_await std::move(task);
    co_return ZelReaction::fromJson(result);
}

} // namespace

RpcReactionList RpcReactionList::fromJson(const Json &result)
{
    static constexpr const char *model = "RpcReactionList";
    RpcReactionList list;
    for (const Json &item : requiredObjects(result, "list", model))
        list.reactions.append(ZelReaction::fromJson(item));
    list.readTime = jr::strictInt(result, "readTime", 0, model);
    // The offset goes through the same strict read as readTime, but its value is not kept in the
    // list.
    jr::strictInt(result, "offset", 0, model);
    return list;
}

QCoro::Task<ZelReaction> RpcReaction::create(QString accId, QString rootActorId, ReactionType type,
                                             ReactionCreateOptions options)
{
    Json params = Json::object();
    params["accId"] = js(accId);
    params["rootActorId"] = js(rootActorId);
    params["type"] = js(reactionTypeName(type));
    // An unset option leaves its key out altogether. For data, metaInfo and extra, unset differs
    // from a JSON null: unset sends nothing, null sends {}.
    if (options.description)
        params["description"] = js(*options.description);
    if (options.parentId)
        params["parentId"] = js(*options.parentId);
    if (options.data)
        params["data"] = objectOrEmpty(std::move(*options.data));
    if (options.metaInfo)
        params["metaInfo"] = objectOrEmpty(std::move(*options.metaInfo));
    if (options.extra)
        params["extra"] = objectOrEmpty(std::move(*options.extra));
    params["with"] = reactionWith();
    // An empty list adds no key; the identifiers 4 and 9 go out as the JSON numbers [4,9].
    if (!options.attachmentIds.isEmpty()) {
        Json ids = Json::array();
        for (qint64 id : options.attachmentIds)
            ids.push_back(id);
        params["attachmentIds"] = std::move(ids);
    }
    return reactionCall("reaction/create", std::move(params));
}

QCoro::Task<RpcReactionList> RpcReaction::list(QString accId, QString rootActorId, qint64 limit,
                                               qint64 offset)
{
    // Limit and offset are the caller's, but the flat view and the descending order are fixed
    // here, so successive pages run over the same ordering.
    Json params{{"accId", js(accId)},    {"rootActorId", js(rootActorId)},
                {"limit", limit},        {"offset", offset},
                {"view", "flat"},        {"orderValue", "DESC"},
                {"with", reactionWith()}};
    auto task = rpcCall(QStringLiteral("reaction/list"), std::move(params));
    const Json result = co_await std::move(task);
    co_return RpcReactionList::fromJson(result);
}

QCoro::Task<ZelReaction> RpcReaction::update(QString accId, QString rootActorId, QString actorId,
                                             QString description)
{
    Json params{{"accId", js(accId)},
                {"rootActorId", js(rootActorId)},
                {"actorId", js(actorId)},
                {"description", js(description)},
                {"with", reactionWith()}};
    return reactionCall("reaction/update", std::move(params));
}

QCoro::Task<RpcEmpty> RpcReaction::remove(QString accId, QString rootActorId, QString actorId)
{
    return rpcEmptyCall(
        "reaction/delete",
        Json{{"accId", js(accId)}, {"rootActorId", js(rootActorId)}, {"actorId", js(actorId)}});
}

QCoro::Task<RpcEmpty> RpcReaction::readUpdate(QString accId, QString rootActorId, qint64 count,
                                              qint64 time)
{
    return rpcEmptyCall("reaction/read/update", Json{{"accId", js(accId)},
                                                     {"rootActorId", js(rootActorId)},
                                                     {"count", count},
                                                     {"time", time}});
}

QCoro::Task<> RpcReaction::createTranscriptNote(QString actorId, QString text)
{
    // The label in the third argument leaves the actor's identifier out, unlike the path.
    // sipTranscription travels as a query item and the note's text in the body. The reply is
    // dropped, so a failure shows only as an exception from the wait.
    auto task = ApiClient::instance().rest(
        QStringLiteral("POST"), QLatin1String("/reactions/comment/") + encodePathSegment(actorId),
        QStringLiteral("POST /reactions/comment (sipTranscription)"),
        Json{{"description", js(text)}}, {},
        {{QStringLiteral("sipTranscription"), QStringLiteral("true")}}, true);
    co_await std::move(task);
}

} // namespace zel
