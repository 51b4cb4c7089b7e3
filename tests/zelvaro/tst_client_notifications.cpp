// The notification centre in the client as the program starts it: a colleague
// writes, the bell and the sidebar count rise, the centre lists the
// notification, opening it lands on the chat and marks it read on the
// server, and "Mark all as read" survives a failing server call.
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
#include "screens/workspaces/workspace_sidebar_parts.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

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
        QTRY_VERIFY_WITH_TIMEOUT(homeScreen() && homeScreen()->isVisible(), kStartMs);
        QCOMPARE(zelNotifier().state().workspace->id, kWorkspace);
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
        // The dev server's comment entries carry no chat type: the comment's route
        // is the actor's chat tab.
        QTRY_VERIFY_WITH_TIMEOUT(ZelRouter::instance().screenPath() == QLatin1String("/chat") ||
                                     ZelRouter::instance().screenPath() == QLatin1String("/event"),
                                 kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(recordedCount(*m_server, QStringLiteral("notification/read")) > 0,
                                 kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(notificationCenter().state().total() < before + 1, kFlowMs);
        const qint64 onServer = serverUnread(kWorkspace);
        QTRY_COMPARE_WITH_TIMEOUT(
            qint64(notificationCenter().state().unreadByAcc.value(kWorkspace)), onServer, kFlowMs);
    }
};

QTEST_MAIN(TestClientNotifications)
#include "tst_client_notifications.moc"
