/*
 * Carries the JSON-RPC calls of the method wrappers and reads object lists out of replies. rpcCall
 * awaits ApiClient, rpcEmptyCall builds on it and drops the result, and rpcCallFor wraps it in a
 * callable for later use. Of the two list readers, requiredObjects throws where jsonObjects skips.
 */
#include "api/rpc/rpc_call.h"

#include "api/http/api_client.h"

namespace zel {

QCoro::Task<Json> rpcCall(QString method, Json params)
{
    auto task = ApiClient::instance().jsonRPC(std::move(method), std::move(params));
    Json result = co_await std::move(task);
    co_return result;
}

QCoro::Task<RpcEmpty> rpcEmptyCall(const char *method, Json params)
{
    auto task = rpcCall(QString::fromLatin1(method), std::move(params));
    co_await std::move(task);
    co_return RpcEmpty{};
}

std::function<QCoro::Task<Json>(QSet<QString>)> rpcCallFor(QString method, Json params)
{
    // Holds copies of method and params and copies them again for each call, so it can outlive its
    // creator and run more than once. The set it receives is ignored.
    return [method, params](QSet<QString>) { return rpcCall(method, params); };
}

QList<Json> requiredObjects(const Json &result, const char *key, const char *model)
{
    const Json *list = jr::find(result, key);
    if (!list || !list->is_array())
        throw ModelTypeError(QString::fromLatin1(model), QString::fromLatin1(key),
                             QStringLiteral("List"),
                             list ? jr::typeName(*list) : QStringLiteral("Null"));
    QList<Json> out;
    out.reserve(qsizetype(list->size()));
    for (const Json &item : *list) {
        if (!item.is_object())
            throw ModelTypeError(QString::fromLatin1(model), QString::fromLatin1(key),
                                 QStringLiteral("Map"), jr::typeName(item));
        out.append(item);
    }
    return out;
}

QList<Json> jsonObjects(const Json &value)
{
    QList<Json> out;
    // Null is not an array either, so a caller may pass Json() for a missing key and get an empty
    // list.
    if (!value.is_array())
        return out;
    for (const Json &item : value) {
        if (item.is_object())
            out.append(item);
    }
    return out;
}

Json withParams(std::optional<SmartListType> listType)
{
    Json with = Json::array({"user", "privs", "access", "starred", "reactionsStats",
                             "executionState", "unreadReactions", "notificationSettings"});
    // An empty listType compares unequal to chats, so it gets the eight common names; chats gets
    // ten.
    if (listType == SmartListType::chats) {
        with.push_back("lastReaction");
        with.push_back("lastReaction:user");
    }
    return with;
}

} // namespace zel
