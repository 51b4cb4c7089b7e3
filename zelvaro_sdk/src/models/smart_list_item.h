#pragma once

#include <QString>

namespace zel {

// The base of every record a paged list holds: it names itself and the list
// keeps its items newest first through each record's own compareTo.
class SmartListItem
{
public:
    virtual ~SmartListItem() = default;
    virtual QString getID() const = 0;

protected:
    SmartListItem() = default;
    SmartListItem(const SmartListItem &) = default;
    SmartListItem &operator=(const SmartListItem &) = default;
    SmartListItem(SmartListItem &&) = default;
    SmartListItem &operator=(SmartListItem &&) = default;
};

// Newest first: negative when a is newer than b, 0 when equal.
inline int newestFirst(qint64 a, qint64 b)
{
    return a > b ? -1 : (a < b ? 1 : 0);
}

} // namespace zel
