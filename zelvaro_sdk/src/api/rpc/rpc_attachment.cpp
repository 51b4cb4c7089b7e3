/*
 * Builds the JSON-RPC requests that tie files to actors, untie them, retitle them and list them.
 * The three changing calls pass their parameters to rpcEmptyCall, which drops the reply, so a
 * caller learns only that the call finished or threw. Listing waits for its result and reads it
 * strictly through RpcAttachmentList::fromJson.
 */
#include "api/rpc/rpc_attachment.h"

#include "api/rpc/rpc_call.h"

namespace zel {

namespace {

Json idList(const QList<qint64> &ids)
{
    // Starts from an explicit array, so an empty list of ids is sent as [] and not as null.
    Json list = Json::array();
    for (qint64 id : ids)
        list.push_back(id);
    return list;
}

} // namespace

RpcAttachmentList RpcAttachmentList::fromJson(const Json &result)
{
    RpcAttachmentList list;
    // A missing list, or one element that is not an object, throws ModelTypeError, so the caller
    // never gets a partly read page.
    for (const Json &item : requiredObjects(result, "list", "RpcAttachmentList"))
        list.attachments.append(Attachment::fromJson(item));
    return list;
}

QCoro::Task<RpcEmpty> RpcAttachment::attach(QString accId, QString actorId,
                                            QList<qint64> attachmentIds)
{
    // Not a coroutine itself: the parameters are already copied into JSON here, so the returned
    // task does not depend on the arguments.
    return rpcEmptyCall("attachment/attach", Json{{"accId", js(accId)},
                                                  {"actorId", js(actorId)},
                                                  {"attachmentIds", idList(attachmentIds)}});
}

QCoro::Task<RpcEmpty> RpcAttachment::detach(QString accId, QString actorId,
                                            QList<qint64> attachmentIds)
{
    return rpcEmptyCall("attachment/detach", Json{{"accId", js(accId)},
                                                  {"actorId", js(actorId)},
                                                  {"attachmentIds", idList(attachmentIds)}});
}

QCoro::Task<RpcEmpty> RpcAttachment::update(QString accId, qint64 attachmentId, QString title)
{
    return rpcEmptyCall(
        "attachment/update",
        Json{{"accId", js(accId)}, {"attachmentId", attachmentId}, {"title", js(title)}});
}

QCoro::Task<RpcAttachmentList> RpcAttachment::list(QString accId, QString actorId, qint64 limit,
                                                   qint64 offset)
{
    Json params{
        {"accId", js(accId)}, {"actorId", js(actorId)}, {"limit", limit}, {"offset", offset}};
    auto task = rpcCall(QStringLiteral("attachment/by-actor/list"), std::move(params));
    const Json result = co_await std::move(task);
    co_return RpcAttachmentList::fromJson(result);
}

} // namespace zel
