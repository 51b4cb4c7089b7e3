#pragma once

#include "api/rpc/rpc_meet.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace zel {

// A workspace's users and groups, and one user.
class RpcUser
{
public:
    QCoro::Task<RpcUserList> list(QString accId, qint64 offset);
    QCoro::Task<RpcUserList> groupList(QString accId, qint64 offset);
    QCoro::Task<ZelUser> get(QString accId, qint64 userId);
};

} // namespace zel
