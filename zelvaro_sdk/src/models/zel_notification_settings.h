#pragma once

#include "models/json_read.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace zel {

enum class NotificationKind {
    global,
    globalCalls,
    globalEvents,
    globalEventsExe,
    globalChats,
    globalActors
};
enum class NotificationChannel { email, mobPush };

// Wire names are the values' names.
QString notificationKindName(NotificationKind kind);
QString notificationChannelName(NotificationChannel channel);
const QList<NotificationKind> &allNotificationKinds();
const QList<NotificationChannel> &allNotificationChannels();

// One stored mute of a notification kind.
struct ZelStoredMute
{
    qint64 createdAt = 0; // seconds since the Unix epoch
    qint64 snooze = 0;    // minutes; 0 or less: until removed

    static ZelStoredMute fromJson(const Json &json);
    bool operator==(const ZelStoredMute &) const = default;
};

// The effective mute of a kind at a moment; no end means until removed.
struct NotificationMute
{
    std::optional<QDateTime> until;
    bool operator==(const NotificationMute &) const = default;
};

// A workspace's notification settings: timed mutes per kind and the delivery
// channels switched off.
struct ZelNotificationSettings
{
    QMap<NotificationKind, QList<ZelStoredMute>> mutes;
    QSet<NotificationChannel> channelsOff;

    static ZelNotificationSettings fromJson(const Json &json);
    std::optional<NotificationMute> muteOf(NotificationKind kind, const QDateTime &now) const;
    ZelNotificationSettings withMute(NotificationKind kind,
                                     const std::optional<ZelStoredMute> &mute) const;
    ZelNotificationSettings withChannel(NotificationChannel channel, bool enable) const;
    bool isChannelOn(NotificationChannel channel) const { return !channelsOff.contains(channel); }
};

} // namespace zel
