/*
 * Builds the parameters of the notification calls, sends them over RPC and parses the replies into
 * models. Calls that answer with counts share countsCall, and changes of settings go through
 * rpcEmptyCall. Only unread keeps state between calls: it remembers each host that answered that
 * the method is unknown and stops asking it. The two adapter classes at the end hold nothing
 * themselves and forward to the notification member of zelApi().
 */
#include "api/rpc/rpc_notification.h"

#include "api/api_failure.h"
#include "api/api_reports.h"
#include "api/config.h"
#include "api/http/api_client.h"
#include "api/rpc/rpc_call.h"
#include "api/rpc/zel_api.h"

#include <QUrl>

namespace zel {

namespace {

const QString kUnread = QStringLiteral("notification/unread");

// read and clear are no coroutines and return this task directly. params is taken by value, so it
// lives in the coroutine frame and not in the caller's locals.
QCoro::Task<ZelNotificationCounts> countsCall(const char *method, Json params)
{
    auto task = rpcCall(QString::fromLatin1(method), std::move(params));
    const Json result = co_await std::move(task);
    co_return ZelNotificationCounts::fromJson(result);
}

} // namespace

RpcNotification::RpcNotification(UnreadCall unreadCall, HostGetter hostGetter)
    : m_unreadCall(std::move(unreadCall))
    , m_host(std::move(hostGetter))
{
    // An empty std::function throws when called, so each one left empty gets a working default and
    // unread can call both without a test.
    if (!m_unreadCall)
        m_unreadCall = [](QSet<QString>) { return rpcCall(kUnread, Json::object()); };
    // The host is looked up from Config on each call, not kept from construction, so a changed RPC
    // address is followed.
    if (!m_host)
        m_host = [] { return QUrl(Config::apiRPC()).host(); };
}

QCoro::Task<ZelNotificationPage> RpcNotification::list(QString accId, qint64 offset)
{
    Json params{{"accId", js(accId)}, {"offset", offset}, {"limit", 30}};
    auto task = rpcCall(QStringLiteral("notification/list"), std::move(params));
    const Json result = co_await std::move(task);
    co_return ZelNotificationPage::fromJson(result, accId);
}

QCoro::Task<std::optional<ZelNotificationUnread>> RpcNotification::unread()
{
    // Read once, before the wait: if the configured host changes meanwhile, the answer is still
    // booked under the host that was current when the call began. Members are used again after the
    // wait, so this object must outlive the task.
    const QString host = m_host();
    if (m_missingUnread.contains(host))
        co_return std::nullopt;
    bool missing = false;
    try {
        auto task = m_unreadCall(QSet<QString>{Errs::methodNotFound});
        const Json result = co_await std::move(task);
        co_return ZelNotificationUnread::fromJson(result);
    } catch (const RpcException &failure) {
        // Only an unknown method marks the host as lacking it; another failure goes on to the
        // caller, and the host is asked again next time.
        if (failure.reason() != Errs::methodNotFound)
            throw;
        missing = true;
    }
    if (missing) {
        m_missingUnread.insert(host);
        ApiReports::current().serverUnsupported(kUnread, host);
    }
    co_return std::nullopt;
}

QCoro::Task<ZelNotificationCounts> RpcNotification::read(QString accId,
                                                         std::optional<QString> actorId, bool all)
{
    Json params{{"accId", js(accId)}};
    // all wins over actorId. With neither, an explicit null goes out: read("w1") sends
    // {"accId":"w1","actorId":null}, while read("w1", {}, true) sends {"accId":"w1","all":true}.
    if (all)
        params["all"] = true;
    else
        params["actorId"] = actorId ? js(*actorId) : Json();
    return countsCall("notification/read", std::move(params));
}

QCoro::Task<ZelNotificationCounts> RpcNotification::clear(QString accId)
{
    return countsCall("notification/clear", Json{{"accId", js(accId)}, {"all", true}});
}

QCoro::Task<ZelNotificationSettings> RpcNotification::settingsGet(QString accId)
{
    auto task = rpcCall(QStringLiteral("notification/settings/get"), Json{{"accId", js(accId)}});
    const Json result = co_await std::move(task);
    co_return ZelNotificationSettings::fromJson(result);
}

QCoro::Task<RpcEmpty> RpcNotification::setChannel(QString accId, NotificationChannel channel,
                                                  bool enable)
{
    return rpcEmptyCall("notification/settings/channel/update",
                        Json{{"accId", js(accId)},
                             {"type", "notificationChannels"},
                             {"channel", js(notificationChannelName(channel))},
                             {"enable", enable}});
}

QCoro::Task<RpcEmpty> RpcNotification::muteKind(QString accId, NotificationKind kind,
                                                std::optional<qint64> snooze)
{
    Json params{{"accId", js(accId)}, {"type", js(notificationKindName(kind))}};
    // Zero and negative values are left out just like none: 60 is sent as 60, while for 0 or -5
    // the request has no "snooze" key.
    if (snooze && *snooze > 0)
        params["snooze"] = *snooze;
    return rpcEmptyCall("notification/settings/create", std::move(params));
}

QCoro::Task<RpcEmpty> RpcNotification::unmuteKind(QString accId, NotificationKind kind)
{
    return rpcEmptyCall("notification/settings/delete",
                        Json{{"accId", js(accId)}, {"type", js(notificationKindName(kind))}});
}

QCoro::Task<RpcEmpty> RpcNotification::createForActor(QString accId, QString actorId, qint64 snooze)
{
    // An actor's mute uses the same method as a kind's, told apart by the fixed type "actor" and
    // the objId; deleteForActor sends the same pair to lift it.
    Json params{{"accId", js(accId)}, {"type", "actor"}, {"objId", js(actorId)}};
    if (snooze > 0)
        params["snooze"] = snooze;
    return rpcEmptyCall("notification/settings/create", std::move(params));
}

QCoro::Task<RpcEmpty> RpcNotification::deleteForActor(QString accId, QString actorId)
{
    return rpcEmptyCall("notification/settings/delete",
                        Json{{"accId", js(accId)}, {"type", "actor"}, {"objId", js(actorId)}});
}

QCoro::Task<ZelNotificationPage> RpcNotificationCenterApi::list(QString accId, qint64,
                                                                qint64 offset)
{
    return zelApi().notification.list(std::move(accId), offset);
}

QCoro::Task<std::optional<ZelNotificationUnread>> RpcNotificationCenterApi::unread()
{
    return zelApi().notification.unread();
}

QCoro::Task<ZelNotificationCounts> RpcNotificationCenterApi::readActor(QString accId,
                                                                       QString actorId)
{
    return zelApi().notification.read(std::move(accId), std::move(actorId));
}

QCoro::Task<ZelNotificationCounts> RpcNotificationCenterApi::markWorkspaceRead(QString accId)
{
    // The explicit nullopt just fills the place before all; with all set, read ignores it.
    return zelApi().notification.read(std::move(accId), std::nullopt, true);
}

QCoro::Task<ZelNotificationCounts> RpcNotificationCenterApi::clearWorkspace(QString accId)
{
    return zelApi().notification.clear(std::move(accId));
}

QCoro::Task<ZelNotificationSettings> RpcNotificationSettingsApi::get(QString accId)
{
    return zelApi().notification.settingsGet(std::move(accId));
}

QCoro::Task<RpcEmpty>
RpcNotificationSettingsApi::setChannel(QString accId, NotificationChannel channel, bool enable)
{
    return zelApi().notification.setChannel(std::move(accId), channel, enable);
}

QCoro::Task<RpcEmpty> RpcNotificationSettingsApi::mute(QString accId, NotificationKind kind,
                                                       std::optional<qint64> snooze)
{
    return zelApi().notification.muteKind(std::move(accId), kind, snooze);
}

QCoro::Task<RpcEmpty> RpcNotificationSettingsApi::unmute(QString accId, NotificationKind kind)
{
    return zelApi().notification.unmuteKind(std::move(accId), kind);
}

} // namespace zel
