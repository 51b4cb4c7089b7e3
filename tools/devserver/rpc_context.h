#pragma once

#include "dev_store.h"

#include <QString>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace zeldev {

class DevServer;

// A refusal in the service's error shape: the reason word goes to
// error.data.reason, the message to error.message.
struct RpcError
{
    QString reason;
    QString message;
    int httpStatus = 200;
};

struct CallContext
{
    DevServer &server;
    DevStore &store;
    qint64 userId = 0;
    QString sessionHash;
    QString site;
};

using RpcHandler = std::function<Json(CallContext &, const Json &params)>;

struct RpcMethod
{
    RpcHandler handler;
    bool needsSession = true;
};

using RpcTable = std::map<std::string, RpcMethod>;

// Parameter readers: each refuses a missing or mistyped value with "invalidParams".
QString paramText(const Json &params, const char *key);
QString paramTextOr(const Json &params, const char *key, const QString &fallback);
qint64 paramInt(const Json &params, const char *key);
qint64 paramIntOr(const Json &params, const char *key, qint64 fallback);
bool paramBoolOr(const Json &params, const char *key, bool fallback);
// A workspace, actor, reaction or edge identifier: a non-empty string.
QString paramId(const Json &params, const char *key);
// Paging: a limit of 0 to 1000 (fallback when absent) and an offset of 0 or more.
qint64 pageLimit(const Json &params, qint64 fallback);
qint64 pageOffset(const Json &params);
[[noreturn]] void refuse(const QString &reason, const QString &message, int httpStatus = 200);

// Access checks shared by the method groups.
void requireMember(CallContext &ctx, const QString &accId);
// The actor must exist in the workspace and the user must be on its access list.
Json requireActorAccess(CallContext &ctx, const QString &accId, const QString &actorId,
                        bool modify = false);
qint64 nowSeconds();
// The sign-in return address must be the client's own loopback listener, so
// that a temporary session never travels to another host.
bool isLoopbackReturn(const QString &url);
QString newId();
// 48 hexadecimal digits from the system's random source.
QString randomSecret();

void registerAuthMethods(RpcTable &table);
void registerActorMethods(RpcTable &table);
void registerReactionMethods(RpcTable &table);
void registerLinkMethods(RpcTable &table);
void registerNotificationMethods(RpcTable &table);
void registerPageMethods(RpcTable &table);

} // namespace zeldev
