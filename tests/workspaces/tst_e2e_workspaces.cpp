// Against the dev server over real HTTPS and WSS: the workspaces page of the
// route table lists what the session restore stored, a pick switches for real
// and goes home, a failed database read offers a retry; the sidebar's counts
// follow the "notificationCreated" and "notificationRead" frames the server
// sends on the signed-in user's socket.
#include "../zelvaro_sdk/analytics/fake_analytics_client.h"
#include "dev_server_fixture.h"
#include "temp_home.h"
#include "workspace_test_support.h"

#include "Zelvaro/app_routes.h"
#include "core/analytics/zel_analytics.h"
#include "core/routing/zel_router.h"
#include "core/storage/app_database.h"
#include "core/storage/storage.h"
#include "core/zelvaro_sdk.h"
#include "providers/zel.h"
#include "screens/notifications/notification_center.h"
#include "screens/workspaces/home_workspace_sidebar.h"
#include "screens/workspaces/workspace_sidebar.h"
#include "screens/workspaces/workspace_sidebar_parts.h"
#include "screens/workspaces/workspace_tile.h"
#include "screens/workspaces/workspaces_list.h"
#include "screens/workspaces/workspaces_screen.h"
#include "utils/logger.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHBoxLayout>
#include <QStackedWidget>

using namespace zel;
using wstest::renameTable;
using zeldev::DevServerFixture;
using zeldev::TestClient;

namespace {
// Drives the workspace screens and the sidebar against a running dev server, with one signed-in
// session shared by the tests. The setup stores Alice's session, opens ws-acme from it and
// connects the app's routes to a visible host widget. The tests run in the order they are declared
// and build on each other's state: the first switches to ws-north and back, so the later ones
// start in ws-acme again. Since replies and socket frames arrive asynchronously, the checks poll
// with the QTRY macros; this limit of 30 seconds is for steps that wait on the server.
constexpr int kFlowMs = 30000;

// Gives null while no page is shown or the current one is of another type, so a polling caller
// tests the pointer before using it.
WorkspacesScreen *shownScreen()
{
    return qobject_cast<WorkspacesScreen *>(ZelRouter::instance().currentPage());
}

// Looks a workspace up by id among the items the sidebar shows now; null when it has none, which
// is why callers wait for the list to fill first.
WorkspaceItem *itemOf(HomeWorkspaceSidebar &sidebar, const QString &id)
{
    for (WorkspaceItem *item : sidebar.view()->items())
        if (item->options().workspace.id == id)
            return item;
    return nullptr;
}
} // namespace

class TstE2eWorkspaces : public QObject
{
    Q_OBJECT
    std::unique_ptr<DevServerFixture> m_fixture;
    std::unique_ptr<TestClient> m_alice;
    QStringList m_events;
    // A widget held by value needs a running QApplication when the test object is constructed; the
    // main macro creates the application first.
    QStackedWidget m_host;

private Q_SLOTS:
    void initTestCase()
    {
        m_fixture = std::make_unique<DevServerFixture>();
        QVERIFY2(m_fixture->ok(), qPrintable(m_fixture->error()));
        initLogger();
        qputenv("ZELVARO_EXTRA_CA", m_fixture->server().caPath().toLocal8Bit());
        ZelvaroSdk::instance().setAppSettingsForTest(
            AppSettings{m_fixture->site(), QStringLiteral("Zelvaro")});
        // The fake client writes what it captures into m_events, where pickSwitchesAndGoesHome
        // looks for its event.
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_events));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());

        // Alice signed in before: her session is stored for the server.
        m_alice = std::make_unique<TestClient>(*m_fixture);
        const QString sid = m_alice->signIn(1);
        QVERIFY(!sid.isEmpty());
        // The auth() call below gets only a workspace id and a site, so the session must already
        // be in the database by then.
        QCoro::waitFor(Storage::db().upsertSession(m_fixture->site(), sid,
                                                   QDateTime::currentMSecsSinceEpoch()));
        QVERIFY(QCoro::waitFor(zelNotifier().auth(QStringLiteral("ws-acme"), m_fixture->site())));
        QCOMPARE(zelNotifier().state().workspace->id, QStringLiteral("ws-acme"));

        ZelRouter::instance().resetForTest();
        installAppRoutes();
        ZelRouter::instance().setHost(&m_host);
        m_host.resize(900, 700);
        m_host.show();
        // The tests send real mouse clicks to pages inside this host, so it has to be on screen
        // before they start.
        QVERIFY(QTest::qWaitForWindowExposed(&m_host));
    }
    // The router is reset while m_host still exists, and the local logout is waited for so that it
    // has finished before the notifier's state is reset.
    void cleanupTestCase()
    {
        ZelRouter::instance().resetForTest();
        QCoro::waitFor(zelNotifier().logoutLocal());
        zelNotifier().resetForTest();
    }

    // The route's page lists Alice's workspaces; picking the other one
    // restores the session there and goes home.
    void pickSwitchesAndGoesHome()
    {
        ZelRouter::instance().go(QStringLiteral("/workspaces"));
        // The && keeps list() from being called on a null page while the route is still opening.
        QTRY_VERIFY(shownScreen() && shownScreen()->list()->shown() == WorkspacesList::Shown::list);
        const auto tiles = shownScreen()->list()->tiles();
        QStringList listed;
        for (WorkspaceTile *tile : tiles)
            listed << tile->workspace().id + u'=' + tile->workspace().name;
        // Each entry is id=name, and the comparison fixes the order too: the clicks and checks
        // below address the tiles by position.
        QCOMPARE(listed, (QStringList{"ws-acme=Acme Studio", "ws-north=North Lab"}));
        QVERIFY(tiles.at(0)->isSelected());
        QCOMPARE(tiles.at(1)->domainLabel()->text(),
                 QString(m_fixture->site()).remove(QStringLiteral("https://")));

        QTest::mouseClick(tiles.at(1), Qt::LeftButton);
        // Arriving at /home marks the end of the switch, so the state, the event and the stored
        // selection are read only after it.
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/home"),
                                  kFlowMs);
        QCOMPARE(zelNotifier().state().workspace->id, QStringLiteral("ws-north"));
        // The event says changed=yes because ws-acme was open and the other workspace was picked.
        QVERIFY(m_events.contains("capture workspace_selected changed=yes"));
        // Reads the selection back from storage, as the notifier's state alone would not show that
        // it was saved.
        const auto selected = QCoro::waitFor(Storage::selectedWorkspaceGet());
        QCOMPARE(selected.first, QStringLiteral("ws-north"));

        // Back to the first one for the tests that follow.
        QVERIFY(QCoro::waitFor(zelNotifier().auth(QStringLiteral("ws-acme"))));
    }

    void failedReadOffersRetry()
    {
        // With the table under another name, the page's query for workspaces fails.
        QVERIFY(renameTable("workspaces", "workspaces_away"));
        ZelRouter::instance().go(QStringLiteral("/workspaces"));
        // Waits for any outcome other than loading, so a list shown by mistake ends the wait as
        // well.
        QTRY_VERIFY(shownScreen() &&
                    shownScreen()->list()->shown() != WorkspacesList::Shown::loading);
        // The result is kept and checked only after the table has its name back: a failing QVERIFY
        // returns at once and would leave the table renamed for the next test.
        const bool error = shownScreen()->list()->shown() == WorkspacesList::Shown::error;
        QVERIFY(renameTable("workspaces_away", "workspaces"));
        QVERIFY(error);
        // The table is back by now, so retrying on the same page has to bring the list without a
        // new navigation.
        QTest::mouseClick(shownScreen()->list()->retryButton(), Qt::LeftButton);
        QTRY_VERIFY(shownScreen()->list()->shown() == WorkspacesList::Shown::list);
        QCOMPARE(shownScreen()->list()->tiles().size(), 2);
    }

    void sidebarCountsFollowTheServer()
    {
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *sidebar = new HomeWorkspaceSidebar(0, {});
        layout->addWidget(sidebar);
        window.resize(320, 640);
        window.show();
        // The items come in asynchronously; itemOf would find nothing before both are there.
        QTRY_COMPARE(sidebar->workspaces().size(), 2);
        // This pointer is used until the end of the test, so it relies on the sidebar updating the
        // item in place when counts change.
        WorkspaceItem *acme = itemOf(*sidebar, "ws-acme");
        QVERIFY(acme);

        // Bruno writes to Alice: her socket gets "notificationCreated".
        TestClient bruno(*m_fixture);
        QVERIFY(!bruno.signIn(2).isEmpty());
        const auto sent =
            bruno.rpc(QStringLiteral("reaction/create"), Json{{"accId", "ws-acme"},
                                                              {"rootActorId", "acme-p2p-1-2"},
                                                              {"type", "comment"},
                                                              {"description", "Are you there?"},
                                                              {"with", {"user"}}});
        // A 200 only shows that the server took the comment; the count reaches the app separately,
        // hence the polling that follows.
        QCOMPARE(sent.status, 200);
        // The counts fetched when a bell shows may come first (four seeded unread
        // entries); the frame then brings this one.
        QTRY_COMPARE_WITH_TIMEOUT(notificationCenter().state().unreadByAcc.value("ws-acme"), 5,
                                  kFlowMs);
        // The label exists only while there is something unread, so the pointer is checked before
        // its text is read.
        QVERIFY(acme->unreadCount());
        QCOMPARE(acme->unreadCount()->text(), QStringLiteral("5"));
        // The new entry belongs to ws-acme alone, so the other workspace must stay without a
        // label.
        QVERIFY(!itemOf(*sidebar, "ws-north")->unreadCount());

        // Alice reads everything elsewhere: "notificationRead" with 0.
        const auto read = m_alice->rpc(QStringLiteral("notification/read"),
                                       Json{{"accId", "ws-acme"}, {"all", true}});
        QCOMPARE(read.status, 200);
        // A count of 0 has to remove the label altogether, not show "0".
        QTRY_VERIFY_WITH_TIMEOUT(!acme->unreadCount(), kFlowMs);
        QCOMPARE(notificationCenter().state().unreadByAcc.value("ws-acme"), 0);
    }
};

// The macro points HOME at a temporary folder before the application starts, so the sessions and
// the renamed table belong to a throwaway database.
ZEL_TEST_MAIN_WITH_TEMP_HOME(TstE2eWorkspaces)
#include "tst_e2e_workspaces.moc"
