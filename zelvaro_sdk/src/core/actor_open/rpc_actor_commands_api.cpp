/*
 * Implements the command interface by forwarding each call to the shared actor service or to a
 * method wrapper of the API facade, then awaiting the returned task. Arguments are taken by value
 * and moved on, so they do not depend on the caller's variables while a call is pending. Nothing
 * is caught here, so failures reach the commands as they were thrown.
 */
#include "core/actor_open/rpc_actor_commands_api.h"

#include "api/rpc/zel_api.h"

namespace zel {

QCoro::Task<std::shared_ptr<ZelActor>>
RpcActorCommandsApi::actorGetByRef(QString accId, qint64 formId, QString ref)
{
    // goP2P relies on the exception passing through unchanged: its reason "notFound" is what leads
    // to a new chat.
    auto task = ActorsService::instance().actorGetByRef(std::move(accId), formId, std::move(ref));
    co_return co_await std::move(task);
}

QCoro::Task<std::shared_ptr<ZelActor>> RpcActorCommandsApi::createActor(ActorCreate create)
{
    auto task = ActorsService::instance().createActor(std::move(create));
    co_return co_await std::move(task);
}

QCoro::Task<QList<AccessUser>> RpcActorCommandsApi::shareAccess(QString accId, QString actorId,
                                                                QList<AccessShare> shares)
{
    auto task =
        zelApi().accessRule.actorShare(std::move(accId), std::move(actorId), std::move(shares));
    const RpcAccessRuleList list = co_await std::move(task);
    // The wrapper returns a whole rule list; the commands need only its users.
    co_return list.users;
}

QCoro::Task<ZelUser> RpcActorCommandsApi::userGet(QString accId, qint64 userId)
{
    auto task = zelApi().user.get(std::move(accId), userId);
    co_return co_await std::move(task);
}

QCoro::Task<std::shared_ptr<ZelActor>> RpcActorCommandsApi::widgetChatCreate(QString accId,
                                                                             QString widgetRef)
{
    auto task = zelApi().widget.chatCreate(std::move(accId), std::move(widgetRef));
    const std::shared_ptr<ZelActor> chat = co_await std::move(task);
    // The chat came from the wrapper, not from the actor service, so it is passed through the
    // service and the service's object is returned.
    co_return ActorsService::instance().actor(chat);
}

QCoro::Task<Attachment> RpcActorCommandsApi::uploadFile(QString accId, QString filePath)
{
    auto task = zelApi().upload.uploadFile(std::move(accId), std::move(filePath));
    co_return co_await std::move(task);
}

QCoro::Task<> RpcActorCommandsApi::attach(QString accId, QString actorId,
                                          QList<qint64> attachmentIds)
{
    auto task =
        zelApi().attachment.attach(std::move(accId), std::move(actorId), std::move(attachmentIds));
    co_await std::move(task);
}

} // namespace zel
