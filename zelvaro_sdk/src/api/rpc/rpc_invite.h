#pragma once

#include "api/rpc/rpc_access_rule.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace zel {

// The first 100 invitations of an actor; there is no paging.
class RpcInvite
{
public:
    QCoro::Task<RpcInviteList> list(QString accId, QString objId);
};

} // namespace zel
