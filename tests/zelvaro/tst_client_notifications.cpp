// The notification centre in the client as the program starts it: a colleague
// writes, the bell and the sidebar count rise, the centre lists the
// notification, opening it lands on the chat and marks it read on the
// server, a message in the chat on screen does not count while one elsewhere
// does, "Mark all as read" over two workspaces survives a failing server
// call, and the settings screen mutes chat notifications on the server.
#include "client_start.h"
#include "dev_server_fixture.h"
#include "engine_window.h"
#include "in_process_client.h"

#include "core/routing/zel_router.h"
#include "providers/zel.h"
#include "screens/home/home_screen.h"
#include "screens/home/notification_bell_button.h"
#include "screens/notifications/notification_center.h"
#include "screens/notifications/notification_center_screen.h"
#include "screens/notifications/notification_row.h"
#include "screens/notifications/notification_settings_screen.h"
#include "screens/workspaces/workspace_sidebar_parts.h"
#include "utils/app_toast.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace zel;
using zeldev::Json;
using zeltest::homeScreen;
using zeltest::recordedCount;

namespace {

constexpr int kStartMs = 90000; // a sanitized build starts slowly
constexpr int kFlowMs = 30000;

const QString kWorkspace = QStringLiteral("ws-acme");
const QString kP2pChat = QStringLiteral("acme-p2p-1-2"); // Alice and Bruno

NotificationCenterScreen *centreScreen()
{
    QWidget *page = ZelRouter::instance().currentPage();
    if (!page)
        return nullptr;
    if (auto *screen = qobject_cast<NotificationCenterScreen *>(page))
        return screen;
    return page->findChild<NotificationCenterScreen *>();
}

template <class Screen> Screen *pageOf()
{
    QWidget *page = ZelRouter::instance().currentPage();
    if (!page)
        return nullptr;
    if (auto *screen = qobject_cast<Screen *>(page))
        return screen;
    return page->findChild<Screen *>();
}

NotificationBellButton *bell()
{
    HomeScreen *home = homeScreen();
    return home ? home->findChild<NotificationBellButton *>() : nullptr;
}

WorkspaceItem *sidebarItem(const QString &id)
{
    HomeScreen *home = homeScreen();
    if (!home)
        return nullptr;
    for (WorkspaceItem *item : home->findChildren<WorkspaceItem *>())
        if (item->options().workspace.id == id && item->isVisible())
            return item;
    return nullptr;
}

} // namespace

class TestClientNotifications : public QObject
{
    Q_OBJECT

    std::unique_ptr<zeldev::DevServerFixture> m_server;
    std::unique_ptr<zeldev::TestClient> m_alice;
    QTemporaryDir m_home;
    std::unique_ptr<EngineWindow> m_window;

    qint64 serverUnread(const QString &accId)
    {
        const Json result = m_alice->rpc(QStringLiteral("notification/unread")).json["result"];
        for (const Json &item : result["byAcc"])
            if (item["accId"] == accId.toStdString())
                return item["unread"].get<qint64>();
        return 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString started =
            zeltest::startClient(m_server, m_alice, m_home, m_window, 1, kWorkspace);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QVERIFY2(zeltest::waitForRealtime(kStartMs), "the realtime socket did not connect");
        QTRY_VERIFY_WITH_TIMEOUT(homeScreen() && homeScreen()->isVisible(), kStartMs);
        QTRY_VERIFY_WITH_TIMEOUT(zelNotifier().state().workspace &&
                                     zelNotifier().state().workspace->id == kWorkspace,
                                 kStartMs);
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_alice.reset();
        m_server.reset();
    }

    void colleagueWritesAndTheNotificationOpens()
    {
        // The bell fetched the counts when the home screen showed.
        QTRY_VERIFY_WITH_TIMEOUT(bell() && bell()->isVisible(), kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            recordedCount(*m_server, QStringLiteral("notification/unread")) > 0, kFlowMs);
        const qint64 seeded = serverUnread(kWorkspace);
        QTRY_COMPARE_WITH_TIMEOUT(
            qint64(notificationCenter().state().unreadByAcc.value(kWorkspace)), seeded, kFlowMs);
        const int before = bell()->total();

        // Bruno writes to Alice.
        zeldev::TestClient bruno(*m_server);
        QVERIFY(!bruno.signIn(2).isEmpty());
        const auto sent =
            bruno.rpc(QStringLiteral("reaction/create"), Json{{"accId", "ws-acme"},
                                                              {"rootActorId", "acme-p2p-1-2"},
                                                              {"type", "comment"},
                                                              {"description", "Are you there?"},
                                                              {"with", {"user"}}});
        QCOMPARE(sent.status, 200);
        QTRY_COMPARE_WITH_TIMEOUT(bell()->total(), before + 1, kFlowMs);
        QCOMPARE(bell()->label(), QStringLiteral("Notifications, %1 unread").arg(before + 1));
        QTRY_VERIFY_WITH_TIMEOUT(sidebarItem(kWorkspace) && sidebarItem(kWorkspace)->unreadCount(),
                                 kFlowMs);
        // The sidebar hears the frame on its own, possibly after the bell.
        QTRY_COMPARE_WITH_TIMEOUT(sidebarItem(kWorkspace)->unreadCount()->text(),
                                  QString::number(seeded + 1), kFlowMs);

        // The bell leads to the centre, which lists the new notification first.
        QTest::mouseClick(bell(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(centreScreen() && !centreScreen()->rows().isEmpty(), kFlowMs);
        NotificationRow *row = centreScreen()->rows().first();
        QCOMPARE(row->entry().actorId, kP2pChat);
        QCOMPARE(row->excerpt(), QStringLiteral("Are you there?"));
        QVERIFY2(row->headline().startsWith(QStringLiteral("Bruno")), qPrintable(row->headline()));
        QVERIFY(row->unreadDot()->isVisible());

        // Opening it lands on the chat and marks the chat read on the server.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(120, 20));
        // A comment in a one-to-one chat carries its chat type: the chat route.
        QCOMPARE(row->entry().chatType, QStringLiteral("p2p"));
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/chat"),
                                  kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(recordedCount(*m_server, QStringLiteral("notification/read")) > 0,
                                 kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(notificationCenter().state().total() < before + 1, kFlowMs);
        const qint64 onServer = serverUnread(kWorkspace);
        QTRY_COMPARE_WITH_TIMEOUT(
            qint64(notificationCenter().state().unreadByAcc.value(kWorkspace)), onServer, kFlowMs);
    }

    // The chat opened above is on screen: Bruno's next message there is seen
    // as it arrives and counts neither on the bell nor on the workspace; his
    // comment in another conversation counts once.
    void messagesInTheOpenChatDoNotCount()
    {
        QCOMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/chat"));
        zeldev::TestClient bruno(*m_server);
        QVERIFY(!bruno.signIn(2).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(
            qint64(notificationCenter().state().unreadByAcc.value(kWorkspace)),
            serverUnread(kWorkspace), kFlowMs);
        const int before = notificationCenter().state().unreadByAcc.value(kWorkspace);
        const int total = notificationCenter().state().total();
        const qint64 reads = recordedCount(*m_server, QStringLiteral("notification/read"));
        const auto write = [&](const char *actor, const char *text) {
            return bruno
                .rpc(QStringLiteral("reaction/create"), Json{{"accId", "ws-acme"},
                                                             {"rootActorId", actor},
                                                             {"type", "comment"},
                                                             {"description", text}})
                .status;
        };
        QCOMPARE(write("acme-p2p-1-2", "Still here?"), 200);
        // The chat tells the server that the message was seen.
        QTRY_COMPARE_WITH_TIMEOUT(recordedCount(*m_server, QStringLiteral("notification/read")),
                                  reads + 1, kFlowMs);
        QCOMPARE(write("acme-event-kickoff", "Agenda is up"), 200);
        QTRY_COMPARE_WITH_TIMEOUT(notificationCenter().state().total(), total + 1, kFlowMs);
        QCOMPARE(serverUnread(kWorkspace), qint64(before + 1));
        QTRY_COMPARE_WITH_TIMEOUT(notificationCenter().state().unreadByAcc.value(kWorkspace),
                                  before + 1, kFlowMs);
        // Back through the centre to the home screen.
        while (!homeScreen() && ZelRouter::instance().stack().size() > 1)
            ZelRouter::instance().pop();
        QTRY_VERIFY_WITH_TIMEOUT(homeScreen() && homeScreen()->isVisible() && bell(), kFlowMs);
        QCOMPARE(bell()->total(), total + 1);
        QTRY_COMPARE_WITH_TIMEOUT(sidebarItem(kWorkspace)->unreadCount()->text(),
                                  QString::number(before + 1), kFlowMs);
    }

    // Both workspaces have unread notifications; the server lets the first
    // "notification/read" through and fails the second. The screen tells so,
    // and the centre ends with the server's counts: one workspace read, the
    // other still unread.
    void markAllReadOverTwoWorkspacesWithOneFailing()
    {
        zeldev::TestClient bruno(*m_server);
        QVERIFY(!bruno.signIn(2).isEmpty());
        QCOMPARE(bruno
                     .rpc(QStringLiteral("reaction/create"), Json{{"accId", "ws-acme"},
                                                                  {"rootActorId", "acme-p2p-1-2"},
                                                                  {"type", "comment"},
                                                                  {"description", "Lunch?"}})
                     .status,
                 200);
        // Bruno plans an event in the other workspace and invites Alice.
        const Json made = bruno
                              .rpc(QStringLiteral("actor/create"), Json{{"accId", "ws-north"},
                                                                        {"formId", 2001},
                                                                        {"data", Json::object()},
                                                                        {"title", "Field trip"}})
                              .json["result"];
        QVERIFY(made.contains("id"));
        const Json view{{"view", true},
                        {"modify", false},
                        {"remove", false},
                        {"sign", false},
                        {"execute", false}};
        QCOMPARE(
            bruno
                .rpc(QStringLiteral("access_rule/actor/share"),
                     Json{{"accId", "ws-north"},
                          {"actorId", made["id"]},
                          {"actions",
                           Json::array({{{"action", "create"}, {"userId", 1}, {"privs", view}}})}})
                .status,
            200);
        QVERIFY(serverUnread(kWorkspace) > 0);
        QVERIFY(serverUnread(QStringLiteral("ws-north")) > 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            notificationCenter().state().unreadByAcc.value(QStringLiteral("ws-north")) > 0,
            kFlowMs);

        ZelRouter::instance().push(QStringLiteral("/notifications"));
        QTRY_VERIFY_WITH_TIMEOUT(centreScreen() && centreScreen()->isVisible(), kFlowMs);
        NotificationCenterScreen *centre = centreScreen();
        QTRY_VERIFY_WITH_TIMEOUT(centre->scopeToggle()->isVisible(), kFlowMs);
        QTest::mouseClick(centre->scopeAllButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(centre->headings().size(), 2, kFlowMs);
        // Bruno's invitation is listed under the other workspace.
        const QString madeId = QString::fromStdString(made["id"].get<std::string>());
        QStringList seen;
        const auto invited = [&] {
            seen.clear();
            bool found = false;
            for (NotificationRow *row : centre->rows()) {
                seen << row->entry().accId + QLatin1Char('/') + row->entry().type;
                found = found || (row->entry().actorId == madeId &&
                                  row->entry().type == QLatin1String("newEvent"));
            }
            return found;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(invited(), qPrintable(seen.join(QLatin1Char(' '))), kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(centre->markAllReadButton()->isEnabled(), kFlowMs);

        QStringList toasts;
        AppToast::setPresenter([&toasts](QWidget *, const QString &m) { toasts.append(m); });
        const int before = recordedCount(*m_server, QStringLiteral("notification/read"));
        QCOMPARE(m_alice
                     ->control(QStringLiteral("/_test/faults"), Json{{"match", "notification/read"},
                                                                     {"mode", "rpcError"},
                                                                     {"reason", "internalError"},
                                                                     {"skip", 1},
                                                                     {"times", 1}})
                     .status,
                 200);
        QTest::mouseClick(centre->markAllReadButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            toasts, QStringList{QStringLiteral("Couldn't mark notifications as read. Try again.")},
            kFlowMs);
        AppToast::setPresenter({});
        QVERIFY(recordedCount(*m_server, QStringLiteral("notification/read")) >= before + 2);
        const qint64 acme = serverUnread(kWorkspace);
        const qint64 north = serverUnread(QStringLiteral("ws-north"));
        QVERIFY2((acme == 0) != (north == 0),
                 qPrintable(QStringLiteral("%1 %2").arg(acme).arg(north)));
        QTRY_COMPARE_WITH_TIMEOUT(
            qint64(notificationCenter().state().unreadByAcc.value(kWorkspace)), acme, kFlowMs);
        QTRY_COMPARE_WITH_TIMEOUT(
            qint64(notificationCenter().state().unreadByAcc.value(QStringLiteral("ws-north"))),
            north, kFlowMs);
        QTRY_COMPARE_WITH_TIMEOUT(notificationCenter().state().total(), int(acme + north), kFlowMs);
    }

    // A notification pushed without a count leaves the workspace at 0 while
    // its entry is unread: "Mark all as read" is offered and marks it, on the
    // server too.
    void markAllReadMarksEntriesThatCameWithoutACount()
    {
        while (ZelRouter::instance().stack().size() > 1)
            ZelRouter::instance().pop();
        const int lists = recordedCount(*m_server, QStringLiteral("notification/list"));
        ZelRouter::instance().push(QStringLiteral("/notifications"));
        QTRY_VERIFY_WITH_TIMEOUT(centreScreen() && centreScreen()->isVisible(), kFlowMs);
        NotificationCenterScreen *centre = centreScreen();
        if (centre->scopeToggle()->isVisible())
            QTest::mouseClick(centre->scopeThisButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!notificationCenter().state().scopeAll, kFlowMs);
        // The centre's own reload is answered before the push (its page would
        // replace the feed, and the pushed entry is not on the server).
        QTRY_VERIFY_WITH_TIMEOUT(
            recordedCount(*m_server, QStringLiteral("notification/list")) > lists, kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(notificationCenter().state().feed(kWorkspace) &&
                                     !notificationCenter().state().feed(kWorkspace)->loading,
                                 kFlowMs);
        // A reload still on its way (the centre's own, counts first, or one a
        // test before started) would replace the feed after the push: one the
        // test waits for supersedes it.
        QCoro::waitFor(notificationCenter().refresh(kWorkspace));
        QVERIFY(!notificationCenter().state().feed(kWorkspace)->loading);

        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const Json entry{{"id", "e2e-no-count"},
                         {"accId", kWorkspace.toStdString()},
                         {"actorId", kP2pChat.toStdString()},
                         {"type", "comment"},
                         {"title", "Bruno Keller"},
                         {"ownerId", 2},
                         {"ownerName", "Bruno Keller"},
                         {"createdAt", now},
                         {"readAt", nullptr}};
        QCOMPARE(m_alice
                     ->control(
                         QStringLiteral("/_test/ws/push"),
                         Json{{"userId", 1},
                              {"frame",
                               {{"type", "notificationCreated"}, {"payload", {{"entry", entry}}}}}})
                     .status,
                 200);
        const auto pushedRow = [&]() -> NotificationRow * {
            for (NotificationRow *row : centre->rows())
                if (row->entry().id == QLatin1String("e2e-no-count"))
                    return row;
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(pushedRow(), kFlowMs);
        QCOMPARE(notificationCenter().state().unreadByAcc.value(kWorkspace), 0);
        QVERIFY(!pushedRow()->entry().readAt);
        QTRY_VERIFY_WITH_TIMEOUT(centre->markAllReadButton()->isEnabled(), kFlowMs);

        const int before = recordedCount(*m_server, QStringLiteral("notification/read"));
        QTest::mouseClick(centre->markAllReadButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(recordedCount(*m_server, QStringLiteral("notification/read")),
                                  before + 1, kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(pushedRow() && pushedRow()->entry().readAt, kFlowMs);
        QVERIFY(!notificationCenter().state().feed(kWorkspace)->hasUnreadEntry());
        QTRY_VERIFY_WITH_TIMEOUT(!centre->markAllReadButton()->isEnabled(), kFlowMs);
        QCOMPARE(serverUnread(kWorkspace), qint64(0));
    }

    // From the centre's gear to the settings; chats muted for an hour are
    // stored on the server and the row says so.
    void chatsMutedForAnHourFromTheSettings()
    {
        ZelRouter::instance().push(QStringLiteral("/settings/notifications"));
        QTRY_VERIFY_WITH_TIMEOUT(pageOf<NotificationSettingsScreen>() &&
                                     pageOf<NotificationSettingsScreen>()->isVisible(),
                                 kFlowMs);
        NotificationSettingsScreen *settings = pageOf<NotificationSettingsScreen>();
        QTRY_VERIFY_WITH_TIMEOUT(!settings->isLoading() && settings->settings(), kFlowMs);
        NotificationKindRow *chats = settings->kindRow(NotificationKind::globalChats);
        QVERIFY(chats);
        QVERIFY(chats->isActive());
        QVERIFY(chats->menuButton()->isEnabled());
        QCOMPARE(chats->menu()->actions().size(), 4);
        chats->menu()->actions()[0]->trigger(); // for 1 hour
        QTRY_COMPARE_WITH_TIMEOUT(settings->pendingWrites(), 0, kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(settings->kindRow(NotificationKind::globalChats) &&
                                     !settings->kindRow(NotificationKind::globalChats)->isActive(),
                                 kFlowMs);
        const Json stored = m_alice
                                ->rpc(QStringLiteral("notification/settings/get"),
                                      Json{{"accId", kWorkspace.toStdString()}})
                                .json["result"]["notificationSettings"];
        QVERIFY2(stored.contains("globalChats"), stored.dump().c_str());
        QCOMPARE(stored["globalChats"].size(), 1u);
        QCOMPARE(stored["globalChats"][0]["snooze"].get<int>(), 60);
        QVERIFY(!stored.contains("globalEvents"));
    }
};

QTEST_MAIN(TestClientNotifications)
#include "tst_client_notifications.moc"
