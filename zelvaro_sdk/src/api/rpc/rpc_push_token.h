#pragma once

#include "api/rpc/rpc_empty.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace zel {

// Registers and removes the device's push token on a named site with that
// site's own session, whatever the current site is.
class RpcPushToken
{
public:
    QCoro::Task<RpcEmpty> create(QString pushToken, std::optional<QString> pushTokenVoip,
                                 QString site, QString sessionToken);
    QCoro::Task<RpcEmpty> remove(QString site, QString sessionToken);
};

} // namespace zel
