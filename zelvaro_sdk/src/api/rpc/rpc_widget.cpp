/*
 * Asks the server for the chat actor that belongs to a reference and parses the reply.
 */
#include "api/rpc/rpc_widget.h"

#include "api/rpc/rpc_call.h"

namespace zel {

QCoro::Task<std::shared_ptr<ZelActor>> RpcWidget::chatCreate(QString accId, QString ref)
{
    Json params{
        {"accId", js(accId)}, {"ref", js(ref)}, {"with", Json::array({"user", "privs", "access"})}};
    auto task = rpcCall(QStringLiteral("widget/chat/by-ref/create"), std::move(params));
    const Json result = co_await std::move(task);
    // The workspace id is passed beside the reply, as the parser takes it separately.
    co_return ZelActor::fromJson(result, js(accId));
}

} // namespace zel
