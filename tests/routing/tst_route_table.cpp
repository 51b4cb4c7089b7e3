#include "../zelvaro_sdk/analytics/fake_analytics_client.h"

#include "core/analytics/zel_analytics.h"
#include "core/routing/app_route.h"
#include "core/routing/app_routes.h"
#include "core/routing/placeholder_page.h"
#include "core/routing/route_not_found_screen.h"
#include "core/routing/zel_root_view.h"
#include "core/zelvaro_sdk.h"
#include "providers/zel.h"
#include "screens/auth/auth_server_screen.h"
#include "screens/chat/chat_screen.h"
#include "screens/init/init_screen.h"
#include "screens/pages/pages_screen.h"
#include "widgets/smart_form/smart_form_panel.h"

#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <QCoro/QCoroTask>

using namespace zel;

namespace {
// The screen a page shows: the object name of the built page inside its wrapper.
QString screenOf(QWidget *page)
{
    if (!page)
        return {};
    if (auto *gate = qobject_cast<UpdateGate *>(page))
        page = gate->page();
    return page->objectName();
}

void signIn(bool on)
{
    ZelState state;
    if (on)
        state.user = ZelUser{};
    zelNotifier().setStateForTest(state);
}
} // namespace

class TstRouteTable : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        ZelvaroSdk::instance().setAppSettingsForTest(
            AppSettings{QStringLiteral("https://server.test"), QStringLiteral("Zelvaro")});
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_log));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
    }

    void init()
    {
        ZelRouter::instance().resetForTest();
        installAppRoutes();
        ZelRouter::instance().setPageWrapper(
            [](QWidget *p) -> QWidget * { return new UpdateGate(p); });
        m_host = std::make_unique<QStackedWidget>();
        ZelRouter::instance().setHost(m_host.get());
        signIn(false);
        m_log.clear();
    }
    void cleanup()
    {
        ZelRouter::instance().resetForTest();
        m_host.reset();
    }

    void everyRoute_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("screen");
        struct Row
        {
            const char *location;
            bool guarded;
            const char *screen;
        };
        const Row rows[] = {
            {"/", false, "InitScreen"},
            {"/auth_server", false, "AuthServerScreen"},
            {"/workspaces", true, "WorkspacesScreen"},
            {"/home?tab=chats", true, "HomeScreen"},
            {"/pages?accId=W", true, "PagesScreen"},
            {"/event?tab=chat", true, "EventScreen"},
            {"/chat", true, "ChatScreen"},
            {"/event/create", true, "EventCreateEditScreen"},
            {"/attachments", true, "AttachmentsScreen"},
            {"/event/info?routeFrom=chat", true, "EventInfoScreen"},
            {"/user?routeFrom=&userId=7", true, "UserInfoScreen"},
            {"/meeting?title=Call", true, "MeetingCall"},
            {"/settings", false, "SettingsScreen"},
            {"/settings/language", false, "SettingsLanguageScreen"},
            {"/settings/account", false, "SettingsAccountScreen"},
            {"/settings/account/delete_confirm?confirmToken=x", false,
             "SettingsAccountDeleteConfirmScreen"},
            {"/settings/account/delete_result", false, "SettingsAccountDeleteResultScreen"},
            {"/notifications", true, "NotificationCenterScreen"},
            {"/settings/notifications", true, "NotificationSettingsScreen"},
            {"/search?scope=all", false, "UnifiedSearchScreen"},
            {"/search/chat", false, "UnifiedSearchScreen"},
            {"/search/event", false, "UnifiedSearchScreen"},
            {"/event/access_denied?accId=W&actorId=A", true, "EventAccessDeniedScreen"},
            {"/event/not_found?actorId=A", true, "EventNotFoundScreen"},
        };
        for (const Row &row : rows) {
            const QString location = QString::fromLatin1(row.location);
            const QString path = location.section(QLatin1Char('?'), 0, 0);
            QTest::addRow("%s signed in", row.location)
                << location << true << path << QString::fromLatin1(row.screen);
            QTest::addRow("%s signed out", row.location)
                << location << false << (row.guarded ? QStringLiteral("/") : path)
                << (row.guarded ? QStringLiteral("InitScreen") : QString::fromLatin1(row.screen));
        }
        // The mobile sign-in is never shown: "/auth" always ends on the desktop sign-in.
        QTest::addRow("/auth signed in") << "/auth" << true << "/auth_server"
                                         << "AuthServerScreen";
        QTest::addRow("/auth signed out") << "/auth" << false << "/auth_server"
                                          << "AuthServerScreen";
        QTest::addRow("unknown") << "/nowhere" << true << "/nowhere"
                                 << "RouteNotFoundScreen";
    }
    void everyRoute()
    {
        QFETCH(QString, location);
        QFETCH(bool, signedIn);
        QFETCH(QString, path);
        QFETCH(QString, screen);
        signIn(signedIn);
        ZelRouter &router = ZelRouter::instance();
        router.go(location);
        QCOMPARE(router.screenPath(), path);
        QCOMPARE(screenOf(router.currentPage()), screen);
        QCOMPARE(router.stack().size(), 1);
        // Pushing lands on the same page above the first one.
        router.go(QStringLiteral("/settings"));
        router.push(location);
        QCOMPARE(router.screenPath(), path);
        QCOMPARE(screenOf(router.currentPage()), screen);
        QCOMPARE(router.stack().size(), 2);
    }

    void routeTableHasTwentyFiveRoutes()
    {
        const QList<RouteDef> routes = appRoutes();
        QCOMPARE(routes.size(), 25);
        QCOMPARE(routes.first().path, QStringLiteral("/"));
        QCOMPARE(routes.last().path, QStringLiteral("/event/not_found"));
    }

    void homeWithoutTabCarriesEmptyTab()
    {
        signIn(true);
        Routes::home.go(NavHomeQ(std::nullopt));
        const RoutePage &page = ZelRouter::instance().stack().constLast();
        QCOMPARE(page.location, QStringLiteral("/home?tab="));
        QVERIFY(page.query.contains(QStringLiteral("tab")));
        QCOMPARE(AppRoute::asParams<NavHomeQ>().tab, std::optional<QString>(QString()));
    }

    void meetingTitleSurvivesTheLocation()
    {
        signIn(true);
        const QString title = QStringLiteral("Планёрка  & 会议 ?#");
        const NavMeetingQ query(title);
        Routes::meeting.push(&query, std::any(42));
        QCOMPARE(AppRoute::asParams<NavMeetingQ>().title, std::optional<QString>(title));
        QCOMPARE(std::any_cast<int>(ZelRouter::instance().stack().constLast().extra), 42);
    }

    void malformedUserLocationFailsWhileBuilding()
    {
        signIn(true);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 ZelRouter::instance().go(QStringLiteral("/user?userId=x")));
    }

    // "/pages" builds the smart page screen from its query. Without a script
    // there is nothing to ask the server: the panel fails at once, offline.
    void pagesBuildsTheScreenWithoutTheNetwork()
    {
        signIn(true);
        ZelRouter &router = ZelRouter::instance();
        router.go(QStringLiteral("/pages?scriptAccId=S&accId=W&actorId=A"));
        auto *screen =
            qobject_cast<PagesScreen *>(qobject_cast<UpdateGate *>(router.currentPage())->page());
        QVERIFY(screen);
        SmartFormPanel *panel = screen->panel();
        QVERIFY(panel);
        QVERIFY(!panel->isLoading());
        QCOMPARE(panel->errorText(), std::optional<QString>(QStringLiteral("Unknown error")));
        QVERIFY(!panel->script());
        QVERIFY(!panel->pagesWidget());
        // No server call was reported.
        for (const QString &event : m_log)
            QVERIFY2(!event.contains(QLatin1String("api_")), qPrintable(event));
    }

    // "/chat" builds the chat screen over the actor passed along.
    void chatShowsThePassedActor()
    {
        signIn(true);
        auto actor = std::make_shared<ZelActor>();
        Routes::chat.push(nullptr, actor);
        QWidget *page = ZelRouter::instance().currentPage();
        if (auto *gate = qobject_cast<UpdateGate *>(page))
            page = gate->page();
        auto *screen = qobject_cast<ChatScreen *>(page);
        QVERIFY(screen);
        QCOMPARE(screen->actor(), actor);
    }

    void pushReplacementAndPop()
    {
        signIn(true);
        ZelRouter &router = ZelRouter::instance();
        Routes::home.go(NavHomeQ(QStringLiteral("events")));
        Routes::event.push(nullptr, std::any(QStringLiteral("actor")));
        Routes::chat.pushReplacement(std::any(QStringLiteral("chat actor")));
        QCOMPARE(router.stack().size(), 2);
        QCOMPARE(router.screenPath(), QStringLiteral("/chat"));
        QVERIFY(router.canPop());
        router.pop();
        QCOMPARE(router.screenPath(), QStringLiteral("/home"));
        QCOMPARE(screenOf(router.currentPage()), QStringLiteral("HomeScreen"));
        QVERIFY(!router.canPop());
        router.pop(); // the last page stays
        QCOMPARE(router.stack().size(), 1);
    }

    // Leaving or replacing pages never brings one of them to the front again:
    // a page that shows once more lays itself out again and may load again.
    // Only a pop shows the page under the top, as it stays.
    void droppedPagesStayHidden()
    {
        struct ShowCount : QObject
        {
            int shows = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                shows += event->type() == QEvent::Show ? 1 : 0;
                return false;
            }
        };
        ZelRouter &router = ZelRouter::instance();
        m_host->resize(400, 300);
        m_host->show();
        QList<std::shared_ptr<ShowCount>> counts;
        for (const char *name : {"first", "second", "third"}) {
            auto count = std::make_shared<ShowCount>();
            counts.append(count);
            router.pushPage(QString::fromLatin1(name), [count] {
                auto *page = new QWidget;
                page->installEventFilter(count.get());
                return page;
            });
        }
        // Each showed once, when it came on top.
        for (const auto &count : counts)
            QCOMPARE(count->shows, 1);
        // Replacing the top brings the new page straight to the front.
        router.pushReplacement(QStringLiteral("/missing"));
        QCOMPARE(counts[1]->shows, 1);
        QCOMPARE(router.stack().size(), 3);
        router.pop();
        QCOMPARE(counts[1]->shows, 2); // the page under the top shows again
        router.go(QStringLiteral("/missing"));
        QCOMPARE(counts[0]->shows, 1);
        QCOMPARE(counts[1]->shows, 2);
        QVERIFY(qobject_cast<RouteNotFoundScreen *>(
            qobject_cast<UpdateGate *>(router.currentPage())->page()));
        m_host->hide();
    }

    void notFoundBackButton()
    {
        signIn(true);
        ZelRouter &router = ZelRouter::instance();
        Routes::home.go(NavHomeQ());
        router.push(QStringLiteral("/missing"));
        auto *screen = qobject_cast<RouteNotFoundScreen *>(
            qobject_cast<UpdateGate *>(router.currentPage())->page());
        QVERIFY(screen);
        QCOMPARE(screen->backButton()->toolTip(), QStringLiteral("Back"));
        QTest::mouseClick(screen->backButton(), Qt::LeftButton);
        QCOMPARE(router.screenPath(), QStringLiteral("/home"));
        // With nothing to pop, back goes to the start screen.
        router.go(QStringLiteral("/missing"));
        screen = qobject_cast<RouteNotFoundScreen *>(
            qobject_cast<UpdateGate *>(router.currentPage())->page());
        QTest::mouseClick(screen->backButton(), Qt::LeftButton);
        QCOMPARE(router.screenPath(), QStringLiteral("/"));
    }

    void screenLog()
    {
        ZelRouter::instance().resetForTest();
        m_host.reset();
        signIn(true);
        ZelRootView root;
        ZelRouter &router = ZelRouter::instance();
        m_log.clear();
        Routes::home.go(NavHomeQ());
        router.push(QStringLiteral("/event"));
        router.pop();
        Q_EMIT router.changed(); // the same visible screen again logs nothing
        QCOMPARE(m_log,
                 (QStringList{QStringLiteral("screen /home"), QStringLiteral("screen /event"),
                              QStringLiteral("screen /home")}));
        QCOMPARE(root.lastLoggedScreen(), QStringLiteral("/home"));
    }

private:
    QStringList m_log;
    std::unique_ptr<QStackedWidget> m_host;
};

QTEST_MAIN(TstRouteTable)
#include "tst_route_table.moc"
