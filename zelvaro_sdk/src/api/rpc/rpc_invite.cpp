/*
 * Requests the invitations of one actor with a fixed page and leaves reading the reply to
 * RpcInviteList::fromJson; objType is fixed as well, so objId must name an actor.
 */
#include "api/rpc/rpc_invite.h"

#include "api/rpc/rpc_call.h"

namespace zel {

QCoro::Task<RpcInviteList> RpcInvite::list(QString accId, QString objId)
{
    Json params{{"accId", js(accId)},
                {"objId", js(objId)},
                {"objType", "actor"},
                {"limit", 100},
                {"offset", 0}};
    auto task = rpcCall(QStringLiteral("invite/list"), std::move(params));
    const Json result = co_await std::move(task);
    co_return RpcInviteList::fromJson(result);
}

} // namespace zel
