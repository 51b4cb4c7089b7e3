#pragma once

#include "models/zel_actor.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace zel {

// The chat of a widget reference.
class RpcWidget
{
public:
    QCoro::Task<std::shared_ptr<ZelActor>> chatCreate(QString accId, QString ref);
};

} // namespace zel
