#pragma once

#include "models/json_read.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace zel {

// One entry of the notification centre.
struct ZelNotificationEntry
{
    QString id;
    QString accId;
    QString actorId;
    QString type;
    QString chatType;
    QString title;
    QString description;
    qint64 ownerId = 0;
    QString ownerName;
    QString ownerAvatar;
    QString reactionId;
    qint64 createdAt = 0;         // seconds since the Unix epoch
    std::optional<qint64> readAt; // absent while unread

    // accId: the workspace an entry without its own belongs to.
    static ZelNotificationEntry fromJson(const Json &json, const QString &accId = {});
    ZelNotificationEntry markRead(qint64 readAtSeconds) const;
    bool isChat() const { return !chatType.isEmpty(); }
    bool operator==(const ZelNotificationEntry &) const = default;
};

// One page of "notification/list".
struct ZelNotificationPage
{
    QList<ZelNotificationEntry> entries;
    qint64 unread = 0;

    static ZelNotificationPage fromJson(const Json &json, const QString &accId);
};

// The reply of "notification/unread": unread counts per workspace, in the
// reply's order (a repeated workspace keeps its first place, the last count).
struct ZelNotificationUnread
{
    QList<std::pair<QString, qint64>> byAcc;

    qint64 value(const QString &accId, qint64 fallback = 0) const;

    static ZelNotificationUnread fromJson(const Json &json);
};

// The reply of "notification/read" and "notification/clear".
struct ZelNotificationCounts
{
    qint64 unread = 0;

    static ZelNotificationCounts fromJson(const Json &json);
};

} // namespace zel
