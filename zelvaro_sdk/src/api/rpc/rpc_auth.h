#pragma once

#include "api/rpc/rpc_empty.h"
#include "models/json_read.h"
#include "models/zel_workspace.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QString>

namespace zel {

// The reply of "auth/me".
struct RpcAuthMe
{
    qint64 id = 0;
    qint64 saId = 0;
    QString login;
    QString nick;
    QString type;
    QString status;
    QList<ZelWorkspace> workspaces;
    QMap<QString, QList<qint64>> groupIds;

    // site: the site the session belongs to, given to every workspace.
    static RpcAuthMe fromJson(const Json &json, const QString &site);
};

struct RpcAuthSessionCreate
{
    QString sid;
};
struct RpcAuthRedirectCreate
{
    QString redirectUrl;
};
struct RpcAuthLogout
{
    QString redirectUrl;
};
struct RpcAuthAccountDelete
{
    QString confirmToken;
};

// Sign-in, session probe, sign-out and account deletion.
class RpcAuth
{
public:
    QCoro::Task<RpcAuthMe> authMe();
    QCoro::Task<RpcAuthSessionCreate> authSessionCreate(QString tmpsid);
    QCoro::Task<RpcAuthRedirectCreate> authRedirectCreate(QString returnUrl);
    QCoro::Task<RpcAuthLogout> logout();
    QCoro::Task<RpcAuthAccountDelete> accountDelete();
    QCoro::Task<RpcEmpty> accountDeleteConfirm(QString confirmToken);
};

} // namespace zel
