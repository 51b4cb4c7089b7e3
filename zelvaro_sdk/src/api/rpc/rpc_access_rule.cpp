/*
 * Wraps the server's access rule methods: each wrapper packs its arguments into named parameters
 * and returns the task of a call helper. The two that bring users go through listCall, which
 * awaits and parses the reply; the request methods go through rpcEmptyCall. The wrappers are not
 * coroutines, so the parameters are complete before they return.
 */
#include "api/rpc/rpc_access_rule.h"

#include "api/rpc/rpc_call.h"

namespace zel {

namespace {

// An exception from the call or from fromJson reaches whoever awaits the task; no partly filled
// list comes back.
QCoro::Task<RpcAccessRuleList> listCall(const char *method, Json params)
{
    auto task = rpcCall(QString::fromLatin1(method), std::move(params));
    const Json result = co_await std::move(task);
    co_return RpcAccessRuleList::fromJson(result);
}

} // namespace

RpcAccessRuleList RpcAccessRuleList::fromJson(const Json &result)
{
    RpcAccessRuleList list;
    for (const Json &item : requiredObjects(result, "list", "RpcAccessRuleList"))
        list.users.append(AccessUser::fromJson(item));
    return list;
}

RpcInviteList RpcInviteList::fromJson(const Json &result)
{
    RpcInviteList list;
    for (const Json &item : requiredObjects(result, "list", "RpcInviteList"))
        list.invites.append(ZelInvite::fromJson(item));
    return list;
}

QCoro::Task<RpcAccessRuleList> RpcAccessRule::actorShare(QString accId, QString actorId,
                                                         QList<AccessShare> actions)
{
    // Starts as an array because a default Json is null: with no actions the server gets "[]".
    Json list = Json::array();
    for (const AccessShare &action : actions)
        list.push_back(action.toJson());
    // The outer braces become an object because every inner pair starts with a text; otherwise the
    // whole value would be an array.
    return listCall("access_rule/actor/share",
                    Json{{"accId", js(accId)}, {"actorId", js(actorId)}, {"actions", list}});
}

QCoro::Task<RpcAccessRuleList> RpcAccessRule::templateActorsList(QString accId, qint64 formId)
{
    return listCall("access_rule/templateActors/list",
                    Json{{"accId", js(accId)}, {"formId", formId}});
}

QCoro::Task<RpcEmpty> RpcAccessRule::actorRequestCreate(QString accId, QString actorId, bool modify)
{
    return rpcEmptyCall("access_rule/actor/request/create",
                        Json{{"accId", js(accId)}, {"actorId", js(actorId)}, {"modify", modify}});
}

QCoro::Task<RpcEmpty> RpcAccessRule::actorRequestConfirm(QString accId, qint64 inviteId)
{
    return rpcEmptyCall("access_rule/actor/request/confirm",
                        Json{{"accId", js(accId)}, {"inviteId", inviteId}});
}

QCoro::Task<RpcEmpty> RpcAccessRule::actorRequestCancel(QString accId, qint64 inviteId)
{
    return rpcEmptyCall("access_rule/actor/request/cancel",
                        Json{{"accId", js(accId)}, {"inviteId", inviteId}});
}

} // namespace zel
