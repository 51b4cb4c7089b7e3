#pragma once

#include "models/zel_reaction.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace zel {

// Stops a running AI reply.
class RpcAi
{
public:
    QCoro::Task<AiTaskState> taskCancel(QString accId, QString rootActorId, QString reactionId);
};

} // namespace zel
