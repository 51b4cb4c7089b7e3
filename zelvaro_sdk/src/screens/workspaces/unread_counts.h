#pragma once

#include "core/events/event_stream.h"
#include "models/event_msg.h"

#include <QMap>
#include <QObject>
#include <QString>

namespace zel {

// Unread notification counts per workspace, as the realtime frames about
// notifications report them. A workspace without a key counts 0.
struct UnreadCountsState
{
    QMap<QString, int> unreadByAcc;

    int countFor(const QString &workspaceId) const { return unreadByAcc.value(workspaceId, 0); }
    // The sum over all workspaces.
    int total() const;
    bool operator==(const UnreadCountsState &) const = default;
};

// Keeps the unread counts the sidebar and the bell show. It reads the "unread"
// value of "notificationCreated", "notificationRead" and "notificationCleared"
// frames; the notification centre, when it comes, takes over these counts.
class UnreadCounts : public QObject
{
    Q_OBJECT
public:
    // Listens to the process-wide realtime stream.
    UnreadCounts();
    // Listens to another stream (tests).
    explicit UnreadCounts(EventsController &stream);

    const UnreadCountsState &state() const { return m_state; }

    // One realtime frame; frames of other types and malformed ones change nothing.
    void applyFrame(const EventMsg &event);
    // Sets one workspace's count; without keep, a count of 0 removes its key.
    void setUnread(const QString &workspaceId, int count, bool keep = true);

    // The integer of a JSON value: a number truncated, any other value read as
    // decimal text; anything unreadable (absence included) gives 0.
    static int intOf(const Json *value);

    void resetForTest();

Q_SIGNALS:
    void changed();

private:
    EventSubscription m_subscription;
    UnreadCountsState m_state;
};

// The notifier of the process (from the global state container).
UnreadCounts &unreadCounts();

} // namespace zel
