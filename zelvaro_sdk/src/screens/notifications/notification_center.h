#pragma once

#include "api/rpc/rpc_notification.h"
#include "api/ws/event_stream.h"
#include "screens/notifications/notification_center_state.h"
#include "utils/shared_result.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace zel {

class Clock;

// Opens one notification's actor.
using NotificationOpener = std::function<QCoro::Task<>(ZelNotificationEntry)>;
// Whether the user is looking at an actor's conversation (an open chat or
// a meeting's chat): what arrives there is seen as it arrives.
using ConversationOnScreen = std::function<bool(const QString &actorId)>;

// The opener of the session: `Zel.openActor` with the entry's route, its
// workspace and the source "notif_center".
QCoro::Task<> openNotificationInSession(ZelNotificationEntry entry);

// The notification centre: one feed and one unread count per workspace,
// loaded on demand and kept current by the realtime frames. The state is a
// value; every change makes a new one and emits `changed` once. Replies that
// arrive after `rebuild` or the notifier's end change nothing.
class NotificationCenter : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 30;

    // The process-wide stream, the server adapter, the system clock, the
    // session's opener and the conversations held quiet for local
    // notifications; it starts over on every sign-out and whenever another
    // user signs in, so no account ever sees another's notifications.
    NotificationCenter();
    NotificationCenter(EventsController &stream, std::shared_ptr<NotificationCenterApi> api,
                       Clock *clock = nullptr, NotificationOpener opener = {},
                       ConversationOnScreen onScreen = {});
    ~NotificationCenter() override;

    const NotificationCenterState &state() const { return m_state; }

    // One realtime frame; other types and malformed frames change nothing.
    void applyFrame(const EventMsg &event);

    // The first page (more false) or the next one. Never throws: failures
    // land in the feed's error. Only the newest first-page load of a
    // workspace may change its feed.
    QCoro::Task<> load(QString accId, bool more = false);
    // load() of every visible workspace (without force: only those without a feed).
    QCoro::Task<> loadVisible(QString current, bool force = false);
    // The counts, then every visible feed again.
    QCoro::Task<> refresh(QString current);
    // All unread counts; concurrent callers share one fetch. Never throws.
    QCoro::Task<> refreshCounts();
    // Marks the entry's actor read (locally at once, on the server without
    // waiting) when it has unread entries, then opens the entry.
    QCoro::Task<> open(ZelNotificationEntry entry);
    // Act on the visible workspaces; a failed call restores the state from
    // before, refreshes in the background and rethrows.
    QCoro::Task<> markAllRead(QString current);
    QCoro::Task<> clearAll(QString current);
    void setScopeAll(bool value, QString current);

    // Starts over from the initial state; operations under way change nothing.
    void rebuild();
    // Counts the starts over: what a view keeps beside the state (such as the
    // workspace names) is read again when it changes.
    quint64 generation() const { return m_epoch; }

    // The integer of a JSON value: a number truncated, any other value read as
    // decimal text; anything unreadable (absence included) gives 0.
    static int intOf(const Json *value);

Q_SIGNALS:
    void changed();

private:
    struct Live;
    Live live();
    void commit(NotificationCenterState next);
    qint64 nowSec() const;
    void applyCreated(const Json &payload);
    void applyReadOrCleared(const EventMsg &event);
    QCoro::Task<> sendRead(QString accId, QString actorId);
    void refreshInBackground(const QString &current);
    void followSessionUser();

    EventSubscription m_subscription;
    std::shared_ptr<NotificationCenterApi> m_api;
    Clock *m_clock;
    NotificationOpener m_opener;
    ConversationOnScreen m_onScreen;
    NotificationCenterState m_state;
    quint64 m_epoch = 0;
    QHash<QString, quint64> m_firstPageGeneration;
    std::optional<SharedResult<bool>> m_countsInFlight;
    std::optional<qint64> m_userId; // whose notifications the state holds
};

// The notifier of the process (from the global state container).
NotificationCenter &notificationCenter();

} // namespace zel
