/*
 * Both calls go through ApiClient::jsonRPC with the caller's site and session token, not through
 * rpcCall, and drop the reply, so a caller learns of a failure only through an exception.
 */
#include "api/rpc/rpc_push_token.h"

#include "api/http/api_client.h"
#include "api/rpc/rpc_call.h"

namespace zel {

QCoro::Task<RpcEmpty> RpcPushToken::create(QString pushToken, std::optional<QString> pushTokenVoip,
                                           QString site, QString sessionToken)
{
    Json params{{"pushToken", js(pushToken)}};
    // Without this second token its key is left out, not sent as null.
    if (pushTokenVoip)
        params["pushTokenVoip"] = js(*pushTokenVoip);
    auto task = ApiClient::instance().jsonRPC(QStringLiteral("push_token/create"),
                                              std::move(params), site, sessionToken);
    co_await std::move(task);
    co_return RpcEmpty{};
}

QCoro::Task<RpcEmpty> RpcPushToken::remove(QString site, QString sessionToken)
{
    auto task = ApiClient::instance().jsonRPC(QStringLiteral("push_token/delete"), Json::object(),
                                              site, sessionToken);
    co_await std::move(task);
    co_return RpcEmpty{};
}

} // namespace zel
