#pragma once

#include "core/actor_open/actor_commands.h"

namespace zel {

// The actor commands' server calls: reads and writes of actors through the
// shared actor service, the other calls through the method wrappers of the
// API facade.
class RpcActorCommandsApi : public ActorCommandsApi
{
public:
    QCoro::Task<std::shared_ptr<ZelActor>> actorGetByRef(QString accId, qint64 formId,
                                                         QString ref) override;
    QCoro::Task<std::shared_ptr<ZelActor>> createActor(ActorCreate create) override;
    QCoro::Task<QList<AccessUser>> shareAccess(QString accId, QString actorId,
                                               QList<AccessShare> shares) override;
    QCoro::Task<ZelUser> userGet(QString accId, qint64 userId) override;
    QCoro::Task<std::shared_ptr<ZelActor>> widgetChatCreate(QString accId,
                                                            QString widgetRef) override;
    QCoro::Task<Attachment> uploadFile(QString accId, QString filePath) override;
    QCoro::Task<> attach(QString accId, QString actorId, QList<qint64> attachmentIds) override;
};

} // namespace zel
