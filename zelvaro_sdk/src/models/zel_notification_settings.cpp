/*
 * Reads stored mutes and switched-off channels, tells whether a kind is muted at a given moment,
 * and makes changed copies of the settings. The name functions supply the JSON keys that fromJson
 * looks up while walking the two static lists, so a new kind or channel needs both a name and a
 * place in its list. withMute and withChannel leave the object they are called on untouched, so
 * the caller must keep the result.
 */
#include "models/zel_notification_settings.h"

#include "utils/span_end.h"

namespace zel {

QString notificationKindName(NotificationKind kind)
{
    switch (kind) {
    case NotificationKind::global:
        return QStringLiteral("global");
    case NotificationKind::globalCalls:
        return QStringLiteral("globalCalls");
    case NotificationKind::globalEvents:
        return QStringLiteral("globalEvents");
    case NotificationKind::globalEventsExe:
        return QStringLiteral("globalEventsExe");
    case NotificationKind::globalChats:
        return QStringLiteral("globalChats");
    // Breaks out to the shared return below, so a value outside the enumeration also yields a name
    // and no path ends without one.
    case NotificationKind::globalActors:
        break;
    }
    return QStringLiteral("globalActors");
}

QString notificationChannelName(NotificationChannel channel)
{
    return channel == NotificationChannel::email ? QStringLiteral("email")
                                                 : QStringLiteral("mobPush");
}

const QList<NotificationKind> &allNotificationKinds()
{
    static const QList<NotificationKind> kinds{
        NotificationKind::global,       NotificationKind::globalCalls,
        NotificationKind::globalEvents, NotificationKind::globalEventsExe,
        NotificationKind::globalChats,  NotificationKind::globalActors};
    return kinds;
}

const QList<NotificationChannel> &allNotificationChannels()
{
    static const QList<NotificationChannel> channels{NotificationChannel::email,
                                                     NotificationChannel::mobPush};
    return channels;
}

ZelStoredMute ZelStoredMute::fromJson(const Json &json)
{
    return ZelStoredMute{jr::centreInt(json, "createdAt"), jr::centreInt(json, "snooze")};
}

ZelNotificationSettings ZelNotificationSettings::fromJson(const Json &json)
{
    ZelNotificationSettings s;
    if (const Json *kinds = jr::find(json, "notificationSettings"); kinds && kinds->is_object()) {
        for (NotificationKind kind : allNotificationKinds()) {
            // The temporary byte array lives until the end of this statement, long enough for the
            // lookup.
            const Json *list = jr::find(*kinds, notificationKindName(kind).toLatin1().constData());
            if (!list || !list->is_array())
                continue;
            QList<ZelStoredMute> mutes;
            for (const Json &item : *list) {
                if (item.is_object())
                    mutes.append(ZelStoredMute::fromJson(item));
            }
            // An empty array is stored as an empty list; muteOf treats that like a kind with no
            // entry, as not muted.
            s.mutes.insert(kind, mutes);
        }
    }
    const Json *channels = jr::strictObject(json, "channelSettings", "ZelNotificationSettings");
    if (channels) {
        const Json *data = jr::find(*channels, "data");
        if (data && data->is_object()) {
            for (NotificationChannel channel : allNotificationChannels()) {
                const Json *off =
                    jr::find(*data, notificationChannelName(channel).toLatin1().constData());
                // Only a JSON true switches a channel off; a missing or odd value leaves it on.
                if (off && off->is_boolean() && off->get<bool>())
                    s.channelsOff.insert(channel);
            }
        }
    }
    return s;
}

std::optional<NotificationMute> ZelNotificationSettings::muteOf(NotificationKind kind,
                                                                const QDateTime &now) const
{
    std::optional<QDateTime> latest;
    for (const ZelStoredMute &m : mutes.value(kind)) {
        // A length past the end of time is a mute without end, too.
        const std::optional<qint64> endSeconds =
            m.snooze <= 0 ? std::nullopt : spanEndSeconds(m.createdAt, m.snooze);
        // A mute without end outlasts the others, so the rest of the list cannot change the
        // answer.
        if (!endSeconds)
            return NotificationMute{};
        const QDateTime end = QDateTime::fromSecsSinceEpoch(*endSeconds).toLocalTime();
        // An end that QDateTime cannot represent also counts as no end.
        if (!end.isValid())
            return NotificationMute{};
        // A mute that ends exactly now still holds: one ending at second 1600 applies at 1600 and
        // is passed over at 1601.
        if (end < now)
            continue;
        // Overlapping mutes give the latest end: 1600 and 2000 give 2000.
        if (!latest || end > *latest)
            latest = end;
    }
    if (!latest)
        return std::nullopt;
    return NotificationMute{latest};
}

ZelNotificationSettings
ZelNotificationSettings::withMute(NotificationKind kind,
                                  const std::optional<ZelStoredMute> &mute) const
{
    ZelNotificationSettings copy = *this;
    // Replaces the kind's whole list, so an older endless mute cannot outlive the new one; without
    // a mute the list becomes empty.
    copy.mutes.insert(kind, mute ? QList<ZelStoredMute>{*mute} : QList<ZelStoredMute>{});
    return copy;
}

ZelNotificationSettings ZelNotificationSettings::withChannel(NotificationChannel channel,
                                                             bool enable) const
{
    ZelNotificationSettings copy = *this;
    // The set holds the channels that are off, so enabling one removes it.
    if (enable)
        copy.channelsOff.remove(channel);
    else
        copy.channelsOff.insert(channel);
    return copy;
}

} // namespace zel
