#pragma once

#include "api/rpc/rpc_empty.h"
#include "models/json_read.h"
#include "models/zel_notification_entry.h"
#include "models/zel_notification_settings.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace zel {

// Notifications, unread counts and notification settings. The one wrapper with
// state: the hosts found to lack "notification/unread" are not asked again
// while the process runs.
class RpcNotification
{
public:
    // Performs "notification/unread"; it gets the reasons the caller handles itself.
    using UnreadCall = std::function<QCoro::Task<Json>(QSet<QString> handledReasons)>;
    using HostGetter = std::function<QString()>;

    explicit RpcNotification(UnreadCall unreadCall = {}, HostGetter hostGetter = {});

    QCoro::Task<ZelNotificationPage> list(QString accId, qint64 offset);
    // None when the server lacks the method.
    QCoro::Task<std::optional<ZelNotificationUnread>> unread();
    QCoro::Task<ZelNotificationCounts> read(QString accId, std::optional<QString> actorId = {},
                                            bool all = false);
    QCoro::Task<ZelNotificationCounts> clear(QString accId);
    QCoro::Task<ZelNotificationSettings> settingsGet(QString accId);
    QCoro::Task<RpcEmpty> setChannel(QString accId, NotificationChannel channel, bool enable);
    // snooze: minutes; none or 0 mutes until unmuted.
    QCoro::Task<RpcEmpty> muteKind(QString accId, NotificationKind kind,
                                   std::optional<qint64> snooze = {});
    QCoro::Task<RpcEmpty> unmuteKind(QString accId, NotificationKind kind);
    QCoro::Task<RpcEmpty> createForActor(QString accId, QString actorId, qint64 snooze = 0);
    QCoro::Task<RpcEmpty> deleteForActor(QString accId, QString actorId);

    bool knowsMissingUnread(const QString &host) const { return m_missingUnread.contains(host); }

private:
    UnreadCall m_unreadCall;
    HostGetter m_host;
    QSet<QString> m_missingUnread;
};

// The notification centre's view of the server.
class NotificationCenterApi
{
public:
    virtual ~NotificationCenterApi() = default;
    virtual QCoro::Task<ZelNotificationPage> list(QString accId, qint64 limit, qint64 offset) = 0;
    virtual QCoro::Task<std::optional<ZelNotificationUnread>> unread() = 0;
    virtual QCoro::Task<ZelNotificationCounts> readActor(QString accId, QString actorId) = 0;
    virtual QCoro::Task<ZelNotificationCounts> markWorkspaceRead(QString accId) = 0;
    virtual QCoro::Task<ZelNotificationCounts> clearWorkspace(QString accId) = 0;
};

// The notification settings screen's view of the server.
class NotificationSettingsApi
{
public:
    virtual ~NotificationSettingsApi() = default;
    virtual QCoro::Task<ZelNotificationSettings> get(QString accId) = 0;
    virtual QCoro::Task<RpcEmpty> setChannel(QString accId, NotificationChannel channel,
                                             bool enable) = 0;
    virtual QCoro::Task<RpcEmpty> mute(QString accId, NotificationKind kind,
                                       std::optional<qint64> snooze) = 0;
    virtual QCoro::Task<RpcEmpty> unmute(QString accId, NotificationKind kind) = 0;
};

// Both reach the notification member of the facade.
class RpcNotificationCenterApi : public NotificationCenterApi
{
public:
    // The page size is always 30, whatever limit asks for.
    QCoro::Task<ZelNotificationPage> list(QString accId, qint64 limit, qint64 offset) override;
    QCoro::Task<std::optional<ZelNotificationUnread>> unread() override;
    QCoro::Task<ZelNotificationCounts> readActor(QString accId, QString actorId) override;
    QCoro::Task<ZelNotificationCounts> markWorkspaceRead(QString accId) override;
    QCoro::Task<ZelNotificationCounts> clearWorkspace(QString accId) override;
};

class RpcNotificationSettingsApi : public NotificationSettingsApi
{
public:
    QCoro::Task<ZelNotificationSettings> get(QString accId) override;
    QCoro::Task<RpcEmpty> setChannel(QString accId, NotificationChannel channel,
                                     bool enable) override;
    QCoro::Task<RpcEmpty> mute(QString accId, NotificationKind kind,
                               std::optional<qint64> snooze) override;
    QCoro::Task<RpcEmpty> unmute(QString accId, NotificationKind kind) override;
};

} // namespace zel
