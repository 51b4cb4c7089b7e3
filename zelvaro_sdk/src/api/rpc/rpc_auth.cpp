/*
 * Runs the session and account calls over JSON-RPC and turns each result into a small reply
 * struct. The methods share the local helper call, and the replies that carry a single text share
 * the helper text. Account deletion takes two steps: accountDelete returns a confirmToken, and
 * accountDeleteConfirm sends such a token back.
 */
#include "api/rpc/rpc_auth.h"

#include "api/config.h"
#include "api/http/api_client.h"

namespace zel {

namespace {

// Parameters default to an empty object, so a call without arguments, such as auth/me, sends {}
// and not null.
QCoro::Task<Json> call(const char *method, Json params = Json::object())
{
    auto task = ApiClient::instance().jsonRPC(QString::fromLatin1(method), std::move(params));
    Json result = co_await std::move(task);
    co_return result;
}

QString text(const Json &result, const char *key, const char *model)
{
    return jr::strictText(result, key, {}, model);
}

} // namespace

RpcAuthMe RpcAuthMe::fromJson(const Json &json, const QString &site)
{
    static constexpr const char *model = "RpcAuthMe";
    RpcAuthMe me;
    me.id = jr::requiredInt(json, "id", model);
    me.saId = jr::requiredInt(json, "saId", model);
    me.login = jr::strictText(json, "login", {}, model);
    me.nick = jr::strictText(json, "nick", {}, model);
    me.type = jr::strictText(json, "type", {}, model);
    me.status = jr::strictText(json, "status", {}, model);
    // The value is dropped because RpcAuthMe has no field for it; the call stays only for the
    // check that strictText makes.
    jr::strictText(json, "userPhoto", {}, model);
    const Json *workspaces = jr::find(json, "workspaces");
    // A workspaces value that is missing or not an object leaves both workspaces and groupIds
    // empty without an error. Inside the object the reading is strict: one entry that is not an
    // object throws, and the whole reply is rejected.
    if (workspaces && workspaces->is_object()) {
        for (const auto &[key, value] : workspaces->items()) {
            if (!value.is_object())
                throw ModelTypeError(QString::fromLatin1(model), QStringLiteral("workspaces"),
                                     QStringLiteral("Map"), jr::typeName(value));
            me.workspaces.append(ZelWorkspace::fromJson(value, site));
        }
        // Works on the same object as the loop above, after every entry in it has proved to be an
        // object.
        me.groupIds = parseWorkspaceGroupIds(*workspaces);
    }
    return me;
}

QCoro::Task<RpcAuthMe> RpcAuth::authMe()
{
    auto task = call("auth/me");
    const Json result = co_await std::move(task);
    co_return RpcAuthMe::fromJson(result, Config::apiCurrentUrl());
}

QCoro::Task<RpcAuthSessionCreate> RpcAuth::authSessionCreate(QString tmpsid)
{
    auto task = call("auth/session/create", Json{{"tmpsid", tmpsid.toStdString()}});
    const Json result = co_await std::move(task);
    co_return RpcAuthSessionCreate{text(result, "sid", "RpcAuthSessionCreate")};
}

QCoro::Task<RpcAuthRedirectCreate> RpcAuth::authRedirectCreate(QString returnUrl)
{
    auto task = call("auth/redirect/create", Json{{"returnUrl", returnUrl.toStdString()}});
    const Json result = co_await std::move(task);
    co_return RpcAuthRedirectCreate{text(result, "redirectUrl", "RpcAuthRedirectCreate")};
}

QCoro::Task<RpcAuthLogout> RpcAuth::logout()
{
    auto task = call("auth/logout");
    const Json result = co_await std::move(task);
    co_return RpcAuthLogout{text(result, "redirectUrl", "RpcAuthLogout")};
}

QCoro::Task<RpcAuthAccountDelete> RpcAuth::accountDelete()
{
    auto task = call("auth/account/delete");
    const Json result = co_await std::move(task);
    co_return RpcAuthAccountDelete{text(result, "confirmToken", "RpcAuthAccountDelete")};
}

QCoro::Task<RpcEmpty> RpcAuth::accountDeleteConfirm(QString confirmToken)
{
    auto task =
        call("auth/account/delete/confirm", Json{{"confirmToken", confirmToken.toStdString()}});
    // Awaited although the result is dropped, so that a failed call throws here and RpcEmpty is
    // returned only after success.
    co_await std::move(task);
    co_return RpcEmpty{};
}

} // namespace zel
