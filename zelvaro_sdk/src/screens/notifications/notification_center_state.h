#pragma once

#include "models/zel_notification_entry.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace zel {

// Unread counts per workspace in insertion order: the order in which other
// workspaces follow the current one under "All workspaces". A key may hold 0.
class UnreadByAcc
{
public:
    using Item = std::pair<QString, int>;

    bool contains(const QString &accId) const { return indexOf(accId) >= 0; }
    int value(const QString &accId, int fallback = 0) const;
    // Sets a count; a new key goes to the end, a known one keeps its place.
    void insert(const QString &accId, int count);
    void remove(const QString &accId);
    QStringList keys() const;
    qsizetype size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const QList<Item> &items() const { return m_items; }
    bool operator==(const UnreadByAcc &) const = default;

private:
    qsizetype indexOf(const QString &accId) const;
    QList<Item> m_items;
};

// One workspace's notifications as far as they are loaded. Immutable: every
// change makes a new feed.
struct NotificationFeed
{
    QList<ZelNotificationEntry> entries; // server order; realtime entries in front
    bool loading = false;                // a first-page load is under way
    bool loadingMore = false;            // a next-page load is under way
    bool hasMore = false;                // the last page held a full page
    std::optional<QString> error;        // the failure of the last load

    static const NotificationFeed &empty();
    static const NotificationFeed &loadingPlaceholder();

    // hasMore stays: only a completed page load sets it.
    NotificationFeed withEntries(QList<ZelNotificationEntry> list) const;
    NotificationFeed withLoading(bool value) const;
    NotificationFeed withLoadingMore(bool value) const;
    NotificationFeed withError(std::optional<QString> value) const;

    bool hasUnreadEntry() const;
    bool operator==(const NotificationFeed &) const = default;
};

// The notification centre's state: counts, feeds and the chosen scope.
struct NotificationCenterState
{
    UnreadByAcc unreadByAcc;
    QHash<QString, NotificationFeed> feeds;
    bool scopeAll = false;

    // The current workspace first (when not empty), then, with scopeAll,
    // every other workspace of unreadByAcc in its order.
    QStringList visibleAccIds(const QString &current) const;
    // Sum of all counts.
    int total() const;
    bool hasOtherWorkspaces(const QString &current) const;
    const NotificationFeed *feed(const QString &accId) const;

    bool operator==(const NotificationCenterState &) const = default;
};

} // namespace zel
