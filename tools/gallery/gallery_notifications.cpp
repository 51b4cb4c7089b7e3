/*
 * Shows the notification centre beside the notification settings, each fed by a sample API whose
 * coroutines finish without suspending. kNow is the one reference for time: sample entries and
 * mutes are dated back from it, and the manual clock is set to it, so ages look the same whenever
 * the page is drawn. The stream, clock and centre are static and outlive the widgets that use
 * them. The page also puts a test session with the workspace ws-acme into the global notifier,
 * where it stays afterwards.
 */
#include "gallery_notifications.h"

#include "api/rpc/rpc_notification.h"
#include "api/ws/event_stream.h"
#include "providers/zel.h"
#include "screens/notifications/notification_center.h"
#include "screens/notifications/notification_center_screen.h"
#include "screens/notifications/notification_settings_screen.h"
#include "utils/clock.h"
#include "utils/detached.h"

#include <QHBoxLayout>

namespace zel::gallery {

namespace {

const qint64 kNow = 1773158820; // 2026-03-10 16:07 UTC

// The age is in seconds before kNow: 5400 is an hour and a half earlier, at 14:37 UTC, and 90000
// is 25 hours, which falls on the day before. A read entry gets kNow as its reading time, and an
// unread one keeps readAt unset. The char texts are taken as Latin-1.
ZelNotificationEntry sample(const QString &id, const QString &accId, const char *type,
                            const char *chatType, const char *owner, const char *title,
                            const char *description, qint64 ago, bool read)
{
    ZelNotificationEntry e;
    e.id = id;
    e.accId = accId;
    e.actorId = id + QStringLiteral("-actor");
    e.type = QString::fromLatin1(type);
    e.chatType = QString::fromLatin1(chatType);
    e.ownerName = QString::fromLatin1(owner);
    e.title = QString::fromLatin1(title);
    e.description = QString::fromLatin1(description);
    e.createdAt = kNow - ago;
    if (read)
        e.readAt = kNow;
    return e;
}

// Answers at once with fixed pages.
class SampleCenterApi : public NotificationCenterApi
{
public:
    // Both numbers are ignored, so a workspace gives the same page at each call. An id other than
    // ws-acme falls to the second branch. The unread count is written by hand and has to match the
    // entries passed with read = false: a1 and a2 make 2, n1 makes 1.
    QCoro::Task<ZelNotificationPage> list(QString accId, qint64, qint64) override
    {
        ZelNotificationPage page;
        if (accId == QLatin1String("ws-acme")) {
            page.entries = {sample("a1", accId, "comment", "p2p", "Bruno Keller", "Bruno Keller",
                                   "Are you there? The [b]draft[/b] is ready.", 120, false),
                            sample("a2", accId, "newEvent", "", "Chiara Rossi",
                                   "Quarterly planning", "", 5400, false),
                            sample("a3", accId, "sign", "", "Daniel Osei", "Supplier contract", "",
                                   90000, true),
                            sample("a4", accId, "comment", "group", "", "Design team",
                                   "Banners for the launch", 200000, true)};
            page.unread = 2;
        } else {
            page.entries = {sample("n1", accId, "newAccess", "", "Elena Petrova", "Sales pipeline",
                                   "", 600, false)};
            page.unread = 1;
        }
        co_return page;
    }
    QCoro::Task<std::optional<ZelNotificationUnread>> unread() override
    {
        ZelNotificationUnread u;
        // These counts repeat those of list() for the same workspaces; change them together.
        u.byAcc = {{QStringLiteral("ws-acme"), 2}, {QStringLiteral("ws-north"), 1}};
        co_return u;
    }
    // The three changing calls answer with empty counts and alter nothing, so list() still returns
    // the same entries afterwards.
    QCoro::Task<ZelNotificationCounts> readActor(QString, QString) override { co_return {}; }
    QCoro::Task<ZelNotificationCounts> markWorkspaceRead(QString) override { co_return {}; }
    QCoro::Task<ZelNotificationCounts> clearWorkspace(QString) override { co_return {}; }
};

class SampleSettingsApi : public NotificationSettingsApi
{
public:
    QCoro::Task<ZelNotificationSettings> get(QString) override
    {
        // Both mutes are stamped ten minutes before the clock's time and differ only in their
        // second value, 60 and 0.
        co_return ZelNotificationSettings{}
            .withMute(NotificationKind::globalChats, ZelStoredMute{kNow - 600, 60})
            .withMute(NotificationKind::globalEvents, ZelStoredMute{kNow - 600, 0})
            .withChannel(NotificationChannel::email, false);
    }
    QCoro::Task<RpcEmpty> setChannel(QString, NotificationChannel, bool) override { co_return {}; }
    QCoro::Task<RpcEmpty> mute(QString, NotificationKind, std::optional<qint64>) override
    {
        co_return {};
    }
    QCoro::Task<RpcEmpty> unmute(QString, NotificationKind) override { co_return {}; }
};

} // namespace

QWidget *notificationsPage()
{
    // The order of these statics matters: the centre is given the stream and the clock, so they
    // are made before it and, as statics go in reverse order, destroyed after it. The clock is set
    // before the centre is first created.
    static EventsController stream;
    static ManualClock clock;
    clock.setWallTime(QDateTime::fromSecsSinceEpoch(kNow));
    static NotificationCenter center(stream, std::make_shared<SampleCenterApi>(), &clock, {});
    ZelUser user;
    user.id = 1;
    ZelState session{user, std::nullopt};
    session.workspace =
        ZelSelectedWorkspace{QStringLiteral("ws-acme"), QStringLiteral("Acme"), nullptr, {}};
    // The session goes in before the rebuild and the refresh, so both run with ws-acme selected.
    // The refresh is started without waiting for its result.
    zelNotifier().setStateForTest(session);
    center.rebuild();
    detached(center.refreshCounts(), QStringLiteral("gallery"));
    center.setScopeAll(true, QStringLiteral("ws-acme"));

    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    auto *centre = new NotificationCenterScreen(center, &clock);
    centre->setFixedSize(370, 820);
    row->addWidget(centre);
    // The settings share the centre's clock, so their mutes are measured against kNow and not
    // against the real time.
    auto *settings = new NotificationSettingsScreen(std::make_shared<SampleSettingsApi>(), &clock);
    settings->setFixedSize(380, 820);
    row->addWidget(settings);
    return page;
}

} // namespace zel::gallery
