/*
 * Sends the cancel request for an AI reply as one JSON-RPC call and turns its result into an
 * AiTaskState; an exception from either step reaches the awaiting caller.
 */
#include "api/rpc/rpc_ai.h"

#include "api/rpc/rpc_call.h"

namespace zel {

QCoro::Task<AiTaskState> RpcAi::taskCancel(QString accId, QString rootActorId, QString reactionId)
{
    Json params{
        {"accId", js(accId)}, {"rootActorId", js(rootActorId)}, {"reactionId", js(reactionId)}};
    auto task = rpcCall(QStringLiteral("ai/task/cancel"), std::move(params));
    const Json result = co_await std::move(task);
    co_return AiTaskState::fromJson(result);
}

} // namespace zel
