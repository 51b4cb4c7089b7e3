#include "screens/notifications/notification_center_state.h"

#include <algorithm>
#include <limits>

namespace zel {

qsizetype UnreadByAcc::indexOf(const QString &accId) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].first == accId)
            return i;
    }
    return -1;
}

int UnreadByAcc::value(const QString &accId, int fallback) const
{
    const qsizetype i = indexOf(accId);
    return i < 0 ? fallback : m_items[i].second;
}

void UnreadByAcc::insert(const QString &accId, int count)
{
    const qsizetype i = indexOf(accId);
    if (i < 0)
        m_items.append({accId, count});
    else if (m_items[i].second != count)
        m_items[i].second = count;
}

void UnreadByAcc::remove(const QString &accId)
{
    const qsizetype i = indexOf(accId);
    if (i >= 0)
        m_items.removeAt(i);
}

QStringList UnreadByAcc::keys() const
{
    QStringList out;
    out.reserve(m_items.size());
    for (const Item &item : m_items)
        out.append(item.first);
    return out;
}

const NotificationFeed &NotificationFeed::empty()
{
    static const NotificationFeed feed;
    return feed;
}

const NotificationFeed &NotificationFeed::loadingPlaceholder()
{
    static const NotificationFeed feed = [] {
        NotificationFeed f;
        f.loading = true;
        return f;
    }();
    return feed;
}

NotificationFeed NotificationFeed::withEntries(QList<ZelNotificationEntry> list) const
{
    NotificationFeed copy = *this;
    copy.entries = std::move(list);
    return copy;
}

NotificationFeed NotificationFeed::withLoading(bool value) const
{
    NotificationFeed copy = *this;
    copy.loading = value;
    return copy;
}

NotificationFeed NotificationFeed::withLoadingMore(bool value) const
{
    NotificationFeed copy = *this;
    copy.loadingMore = value;
    return copy;
}

NotificationFeed NotificationFeed::withError(std::optional<QString> value) const
{
    NotificationFeed copy = *this;
    copy.error = std::move(value);
    return copy;
}

bool NotificationFeed::hasUnreadEntry() const
{
    return std::any_of(entries.cbegin(), entries.cend(),
                       [](const ZelNotificationEntry &e) { return !e.readAt; });
}

QStringList NotificationCenterState::visibleAccIds(const QString &current) const
{
    QStringList out;
    if (!current.isEmpty())
        out.append(current);
    if (scopeAll) {
        for (const auto &[accId, count] : unreadByAcc.items()) {
            Q_UNUSED(count);
            if (accId != current)
                out.append(accId);
        }
    }
    return out;
}

int NotificationCenterState::total() const
{
    qint64 sum = 0;
    for (const auto &item : unreadByAcc.items())
        sum += item.second;
    return int(std::clamp<qint64>(sum, 0, std::numeric_limits<int>::max()));
}

bool NotificationCenterState::hasOtherWorkspaces(const QString &current) const
{
    const auto &items = unreadByAcc.items();
    return std::any_of(items.cbegin(), items.cend(),
                       [&](const UnreadByAcc::Item &item) { return item.first != current; });
}

const NotificationFeed *NotificationCenterState::feed(const QString &accId) const
{
    const auto it = feeds.constFind(accId);
    return it == feeds.cend() ? nullptr : &it.value();
}

} // namespace zel
