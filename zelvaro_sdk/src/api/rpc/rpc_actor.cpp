/*
 * Translates actor reads, writes and lists into named RPC parameters and parses the replies into
 * shared ZelActor objects. RpcActor's methods build the parameters at once and hand them to
 * actorCall or listCall, which await the reply and parse it with the caller's accId;
 * actorStarredUpdate brings no actor and uses rpcEmptyCall. RpcActorSource sits on top: it unpacks
 * the request structs into RpcActor's positional arguments and awaits the result.
 */
#include "api/rpc/rpc_actor.h"

#include "api/rpc/rpc_call.h"

namespace zel {

namespace {

// An absent id becomes an explicit JSON null, so the "formId" key is still sent.
Json idOrNull(const std::optional<qint64> &id)
{
    return id ? Json(*id) : Json();
}

// accId comes separately from params, because those are moved into the call and parsing the reply
// needs it afterwards.
QCoro::Task<std::shared_ptr<ZelActor>> actorCall(const char *method, Json params, QString accId)
{
    auto task = rpcCall(QString::fromLatin1(method), std::move(params));
    const Json result = co_await std::move(task);
    co_return ZelActor::fromJson(result, js(accId));
}

QCoro::Task<RpcActorFilterList> listCall(const char *method, Json params, QString accId)
{
    auto task = rpcCall(QString::fromLatin1(method), std::move(params));
    const Json result = co_await std::move(task);
    co_return RpcActorFilterList::fromJson(result, accId);
}

// Merges the change's keys into the top level of params. A key already there is overwritten, and a
// key set after this call overwrites the change's, so its place among the assignments matters.
void addChange(Json &params, const std::optional<SmartFormChange> &change)
{
    if (!change)
        return;
    // Kept in a variable because items() only refers to the Json it walks; a temporary could be
    // gone before the loop starts.
    const Json keys = change->toParams();
    for (const auto &[key, value] : keys.items())
        params[key] = value;
}

} // namespace

RpcActorFilterList RpcActorFilterList::fromJson(const Json &result, const QString &accId)
{
    RpcActorFilterList list;
    const Json acc = js(accId);
    for (const Json &item : requiredObjects(result, "list", "RpcActorFilterList"))
        list.actors.append(ZelActor::fromJson(item, acc));
    return list;
}

QCoro::Task<std::shared_ptr<ZelActor>> RpcActor::actorGet(QString accId, QString actorId)
{
    // Asks for the same withParams() as the other single-actor calls, so a read and the reply to a
    // write request the same extras.
    Json params{{"accId", js(accId)}, {"actorId", js(actorId)}, {"with", withParams()}};
    return actorCall("actor/get", std::move(params), accId);
}

QCoro::Task<std::shared_ptr<ZelActor>> RpcActor::actorByRefGet(QString accId, qint64 formId,
                                                               QString ref)
{
    Json params{{"accId", js(accId)}, {"formId", formId}, {"ref", js(ref)}, {"with", withParams()}};
    return actorCall("actor/by-ref/get", std::move(params), accId);
}

// Optional parts are left out rather than sent empty. With a formId and a title but no ref, change
// or description, the keys are accId, formId, data, with and title.
QCoro::Task<std::shared_ptr<ZelActor>> RpcActor::actorCreate(QString accId, qint64 formId,
                                                             Json data, QString description,
                                                             std::optional<QString> ref,
                                                             std::optional<SmartFormChange> change,
                                                             QString title)
{
    Json params = Json::object();
    params["accId"] = js(accId);
    params["formId"] = formId;
    // Always an object on the wire: null, an array or a plain value is replaced by {}.
    params["data"] = data.is_object() ? std::move(data) : Json::object();
    if (ref)
        params["ref"] = js(*ref);
    addChange(params, change);
    params["with"] = withParams();
    if (!title.isEmpty())
        params["title"] = js(title);
    if (!description.isEmpty())
        params["description"] = js(description);
    return actorCall("actor/create", std::move(params), accId);
}

// Unlike actorCreate, this sends title and description even when they are empty, and passes data
// on as given, whatever its JSON type. Without data the key is left out.
QCoro::Task<std::shared_ptr<ZelActor>>
RpcActor::actorUpdate(QString accId, QString actorId, std::optional<Json> data, QString description,
                      std::optional<SmartFormChange> change, QString title)
{
    Json params = Json::object();
    params["accId"] = js(accId);
    params["actorId"] = js(actorId);
    if (data)
        params["data"] = std::move(*data);
    addChange(params, change);
    params["with"] = withParams();
    params["title"] = js(title);
    params["description"] = js(description);
    return actorCall("actor/update", std::move(params), accId);
}

QCoro::Task<RpcEmpty> RpcActor::actorStarredUpdate(QString accId, QString actorId, bool starred)
{
    return rpcEmptyCall("actor/starred/update",
                        Json{{"accId", js(accId)}, {"actorId", js(actorId)}, {"starred", starred}});
}

// Filters that are not set add no key, except formId, which goes as null. The order is fixed to
// the latest update first, so pages read by offset follow it.
QCoro::Task<RpcActorFilterList>
RpcActor::actorFilterList(QString accId, std::optional<qint64> formId, qint64 limit, qint64 offset,
                          std::optional<SmartListType> listType, std::optional<Json> queryData,
                          FilterOptions options)
{
    Json params = Json::object();
    params["accId"] = js(accId);
    params["formId"] = idOrNull(formId);
    params["limit"] = limit;
    params["offset"] = offset;
    if (queryData)
        params["queryData"] = std::move(*queryData);
    if (options.reactionName)
        params["reactionName"] = js(*options.reactionName);
    if (options.linkedToActorId)
        params["linkedToActorId"] = js(*options.linkedToActorId);
    if (options.starred)
        params["starred"] = *options.starred;
    params["orderBy"] = "updatedAt";
    params["orderValue"] = "DESC";
    // The list type gets no key of its own; it only shapes what withParams asks for.
    params["with"] = withParams(listType);
    return listCall("actor/filter/list", std::move(params), accId);
}

// Always asks for the extras of the chats list, whatever the form is, and sends no order.
QCoro::Task<RpcActorFilterList> RpcActor::actorSearch(QString accId, std::optional<qint64> formId,
                                                      QString query, qint64 limit)
{
    Json params{{"accId", js(accId)}, {"formId", idOrNull(formId)},
                {"limit", limit},     {"offset", 0},
                {"query", js(query)}, {"with", withParams(SmartListType::chats)}};
    return listCall("actor/search/list", std::move(params), accId);
}

// Sends its own "fields" and "with" lists instead of withParams(), so a change there does not
// reach this call.
QCoro::Task<RpcActorFilterList> RpcActor::actorFilterListQueryData(QString accId,
                                                                   std::optional<qint64> formId,
                                                                   qint64 offset, Json queryData)
{
    Json params{{"accId", js(accId)},
                {"formId", idOrNull(formId)},
                {"limit", 100},
                {"offset", offset},
                {"queryData", std::move(queryData)},
                {"fields", Json::array({"id", "title", "data", "createdAt", "updatedAt", "picture",
                                        "user_id", "ref"})},
                {"with", Json::array({"user", "access"})}};
    return listCall("actor/filter/list", std::move(params), accId);
}

QCoro::Task<std::shared_ptr<ZelActor>> RpcActorSource::actorGet(QString accId, QString actorId)
{
    RpcActor rpc;
    auto task = rpc.actorGet(std::move(accId), std::move(actorId));
    co_return co_await std::move(task);
}

QCoro::Task<std::shared_ptr<ZelActor>> RpcActorSource::actorGetByRef(QString accId, qint64 formId,
                                                                     QString ref)
{
    RpcActor rpc;
    auto task = rpc.actorByRefGet(std::move(accId), formId, std::move(ref));
    co_return co_await std::move(task);
}

QCoro::Task<QList<std::shared_ptr<ZelActor>>> RpcActorSource::actorsFiltersGet(ActorFilter filter)
{
    // Text that matches none of the four names, like no text at all, leaves this empty; the list
    // is then requested without a type and nothing fails.
    std::optional<SmartListType> listType;
    for (SmartListType t : {SmartListType::chats, SmartListType::events, SmartListType::reactions,
                            SmartListType::attachments}) {
        if (filter.listType == smartListTypeName(t))
            listType = t;
    }
    RpcActor rpc;
    auto task = rpc.actorFilterList(filter.accId, filter.formId, filter.limit, filter.offset,
                                    listType, filter.queryData,
                                    {filter.reactionName, filter.linkedToActorId, filter.starred});
    const RpcActorFilterList list = co_await std::move(task);
    co_return list.actors;
}

QCoro::Task<std::shared_ptr<ZelActor>> RpcActorSource::createActor(ActorCreate create)
{
    RpcActor rpc;
    // description and title are both QString and matched by position alone, so exchanging them
    // would still compile; title comes last.
    auto task = rpc.actorCreate(std::move(create.accId), create.formId, std::move(create.data),
                                std::move(create.description), std::move(create.ref),
                                std::move(create.smartForm), std::move(create.title));
    co_return co_await std::move(task);
}

QCoro::Task<std::shared_ptr<ZelActor>> RpcActorSource::updateActor(ActorUpdate update)
{
    RpcActor rpc;
    auto task = rpc.actorUpdate(std::move(update.accId), std::move(update.actorId),
                                std::move(update.data), std::move(update.description),
                                std::move(update.smartForm), std::move(update.title));
    co_return co_await std::move(task);
}

} // namespace zel
