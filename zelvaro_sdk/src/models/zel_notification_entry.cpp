/*
 * Parses the notification centre's replies: pages of entries, unread counts per workspace and a
 * single unread count. A list key of the wrong type fails the whole parse, while a list item that
 * is not an object is just skipped. The parsed entries are values: markRead returns a changed copy
 * and leaves the original as it was.
 */
#include "models/zel_notification_entry.h"

#include <algorithm>

namespace zel {

namespace {

// A list key that may be absent or null; any other non-array fails the parse.
const Json *optionalArray(const Json &json, const char *key, const char *model)
{
    const Json *v = jr::find(json, key);
    if (jr::isMissing(v))
        return nullptr;
    if (!v->is_array())
        throw ModelTypeError(QString::fromLatin1(model), QString::fromLatin1(key),
                             QStringLiteral("List"), jr::typeName(*v));
    return v;
}

} // namespace

ZelNotificationEntry ZelNotificationEntry::fromJson(const Json &json, const QString &accId)
{
    ZelNotificationEntry e;
    e.id = jr::centreText(json, "id");
    e.accId = jr::centreText(json, "accId");
    // The entry's own workspace wins; the caller's only fills the gap.
    if (e.accId.isEmpty())
        e.accId = accId;
    e.actorId = jr::centreText(json, "actorId");
    e.type = jr::centreText(json, "type");
    e.chatType = jr::centreText(json, "chatType");
    e.title = jr::centreText(json, "title");
    e.description = jr::centreText(json, "description");
    e.ownerId = jr::centreInt(json, "ownerId");
    e.ownerName = jr::centreText(json, "ownerName");
    e.ownerAvatar = jr::centreText(json, "ownerAvatar");
    e.reactionId = jr::centreText(json, "reactionId");
    e.createdAt = jr::centreInt(json, "createdAt");
    // Zero means unread. Stored as a value it would make readAt present, and markRead would then
    // leave the entry alone.
    if (const qint64 readAt = jr::centreInt(json, "readAt"); readAt != 0)
        e.readAt = readAt;
    return e;
}

ZelNotificationEntry ZelNotificationEntry::markRead(qint64 readAtSeconds) const
{
    // The first read time stays: an entry read at 100 and marked again at 200 keeps 100.
    if (readAt)
        return *this;
    ZelNotificationEntry copy = *this;
    copy.readAt = readAtSeconds;
    return copy;
}

ZelNotificationPage ZelNotificationPage::fromJson(const Json &json, const QString &accId)
{
    ZelNotificationPage page;
    if (const Json *list = optionalArray(json, "list", "ZelNotificationPage")) {
        for (const Json &item : *list) {
            if (item.is_object())
                page.entries.append(ZelNotificationEntry::fromJson(item, accId));
        }
    }
    // Taken from the reply, not counted from the entries, which are one page and may have had
    // items skipped.
    page.unread = jr::centreInt(json, "unread");
    return page;
}

qint64 ZelNotificationUnread::value(const QString &accId, qint64 fallback) const
{
    for (const auto &[acc, unread] : byAcc) {
        if (acc == accId)
            return unread;
    }
    return fallback;
}

ZelNotificationUnread ZelNotificationUnread::fromJson(const Json &json)
{
    ZelNotificationUnread u;
    if (const Json *byAcc = optionalArray(json, "byAcc", "ZelNotificationUnread")) {
        for (const Json &item : *byAcc) {
            if (!item.is_object())
                continue;
            const QString acc = jr::centreText(item, "accId");
            if (acc.isEmpty())
                continue;
            const qint64 unread = jr::centreInt(item, "unread");
            // Searched in list order rather than through a map, which keeps the reply's order:
            // a:1, b:2, a:5 ends as a:5, b:2.
            auto known = std::find_if(u.byAcc.begin(), u.byAcc.end(),
                                      [&](const auto &pair) { return pair.first == acc; });
            if (known == u.byAcc.end())
                u.byAcc.append({acc, unread});
            else
                known->second = unread;
        }
    }
    // "total" is sent as well; the client sums nothing from it.
    return u;
}

ZelNotificationCounts ZelNotificationCounts::fromJson(const Json &json)
{
    return ZelNotificationCounts{jr::centreInt(json, "unread")};
}

} // namespace zel
