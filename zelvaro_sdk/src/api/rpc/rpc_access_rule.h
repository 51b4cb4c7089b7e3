#pragma once

#include "api/rpc/rpc_empty.h"
#include "models/access_user.h"
#include "models/json_read.h"
#include "models/zel_invite.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace zel {

// An actor's access list after a change, or the preset users of a form.
struct RpcAccessRuleList
{
    QList<AccessUser> users;

    static RpcAccessRuleList fromJson(const Json &result);
};

// Sharing of actors and access requests.
class RpcAccessRule
{
public:
    QCoro::Task<RpcAccessRuleList> actorShare(QString accId, QString actorId,
                                              QList<AccessShare> actions);
    QCoro::Task<RpcAccessRuleList> templateActorsList(QString accId, qint64 formId);
    // modify: edit rights are asked for, else view rights.
    QCoro::Task<RpcEmpty> actorRequestCreate(QString accId, QString actorId, bool modify);
    QCoro::Task<RpcEmpty> actorRequestConfirm(QString accId, qint64 inviteId);
    QCoro::Task<RpcEmpty> actorRequestCancel(QString accId, qint64 inviteId);
};

// The pending invitations and access requests of an actor.
struct RpcInviteList
{
    QList<ZelInvite> invites;

    static RpcInviteList fromJson(const Json &result);
};

} // namespace zel
