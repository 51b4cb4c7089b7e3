/*
 * Loads pages of users and groups, or one user, by awaiting a single RPC and parsing its JSON
 * reply.
 */
#include "api/rpc/rpc_user.h"

#include "api/rpc/rpc_call.h"

namespace zel {

namespace {

// Shared by list and groupList, which differ in the method name. The page size is fixed at 200, so
// a caller who needs more entries has to call again with a higher offset.
QCoro::Task<RpcUserList> listCall(const char *method, QString accId, qint64 offset)
{
    auto task = rpcCall(QString::fromLatin1(method),
                        Json{{"accId", js(accId)}, {"limit", 200}, {"offset", offset}});
    const Json result = co_await std::move(task);
    co_return RpcUserList::fromJson(result);
}

} // namespace

QCoro::Task<RpcUserList> RpcUser::list(QString accId, qint64 offset)
{
    return listCall("user/list", std::move(accId), offset);
}

QCoro::Task<RpcUserList> RpcUser::groupList(QString accId, qint64 offset)
{
    return listCall("group/list", std::move(accId), offset);
}

QCoro::Task<ZelUser> RpcUser::get(QString accId, qint64 userId)
{
    auto task = rpcCall(QStringLiteral("user/get"), Json{{"accId", js(accId)}, {"userId", userId}});
    const Json result = co_await std::move(task);
    co_return ZelUser::fromJson(result);
}

} // namespace zel
