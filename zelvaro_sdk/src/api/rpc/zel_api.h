#pragma once

#include "api/api_failure.h"
#include "api/http/rest_upload.h"
#include "api/rpc/rpc_access_rule.h"
#include "api/rpc/rpc_actor.h"
#include "api/rpc/rpc_actor_search.h"
#include "api/rpc/rpc_ai.h"
#include "api/rpc/rpc_attachment.h"
#include "api/rpc/rpc_auth.h"
#include "api/rpc/rpc_batch.h"
#include "api/rpc/rpc_invite.h"
#include "api/rpc/rpc_links.h"
#include "api/rpc/rpc_meet.h"
#include "api/rpc/rpc_notification.h"
#include "api/rpc/rpc_pages.h"
#include "api/rpc/rpc_push_token.h"
#include "api/rpc/rpc_reaction.h"
#include "api/rpc/rpc_user.h"
#include "api/rpc/rpc_widget.h"
#include "api/ws/ws_api.h"

namespace zel {

// The one object through which the client reaches the server: one wrapper
// per server domain, all sharing the process-wide ApiClient.
class ZelApi
{
public:
    static ZelApi &instance();

    const Errs errs{};
    WsApi ws;
    RpcBatch batch;
    RpcAuth auth;
    RpcPushToken pushToken;
    RpcActor actor;
    RpcUser user;
    RpcMeet meet;
    RpcReaction reaction;
    RpcAi ai;
    RpcAttachment attachment;
    RpcAccessRule accessRule;
    RestUpload upload;
    RpcLinks links;
    RpcActorSearch actorSearch;
    RpcWidget widget;
    RpcInvite invite;
    RpcNotification notification;
    RpcPages pages;

private:
    ZelApi() = default;
};

// The facade, created at first use and kept until the process ends.
inline ZelApi &zelApi()
{
    return ZelApi::instance();
}

} // namespace zel
