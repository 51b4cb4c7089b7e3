#include "screens/notifications/notification_route.h"

#include <QSet>

namespace zel {

NotificationRoute notificationRoute(const ZelNotificationEntry &entry)
{
    if (entry.isChat())
        return {QStringLiteral("/chat"), {}};
    if (entry.type == QLatin1String("comment"))
        return {QStringLiteral("/event"), {{QStringLiteral("tab"), QStringLiteral("chat")}}};
    if (entry.type == QLatin1String("newMeeting"))
        return {QStringLiteral("/event"), {{QStringLiteral("tab"), QStringLiteral("meeting")}}};
    return {QStringLiteral("/event"), {}};
}

QString notificationTypeBucket(const ZelNotificationEntry &entry)
{
    static const QSet<QString> known = {
        QStringLiteral("newEvent"),
        QStringLiteral("newActor"),
        QStringLiteral("newAccess"),
        QStringLiteral("newMeeting"),
        QStringLiteral("accessChangedOnOwnedActor"),
        QStringLiteral("comment"),
        QStringLiteral("reject"),
        QStringLiteral("sign"),
        QStringLiteral("ds"),
        QStringLiteral("done"),
        QStringLiteral("rating"),
        QStringLiteral("freeze"),
    };
    if (!known.contains(entry.type))
        return QStringLiteral("other");
    if (entry.type == QLatin1String("comment") && entry.isChat())
        return QStringLiteral("chat_message");
    return entry.type;
}

} // namespace zel
