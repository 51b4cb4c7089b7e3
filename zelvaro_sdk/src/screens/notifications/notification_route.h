#pragma once

#include "models/zel_notification_entry.h"

#include <QMap>
#include <QString>

namespace zel {

// Where an opened notification leads: a route path and its query.
struct NotificationRoute
{
    QString path;
    QMap<QString, QString> query;
    bool operator==(const NotificationRoute &) const = default;
};

// Chats open the chat screen, comments the event's chat tab, meetings the
// event's meeting tab, everything else the event.
NotificationRoute notificationRoute(const ZelNotificationEntry &entry);

// The entry's kind as analytics names it: one of the known types, "chat_message"
// for a comment in a chat, else "other".
QString notificationTypeBucket(const ZelNotificationEntry &entry);

} // namespace zel
