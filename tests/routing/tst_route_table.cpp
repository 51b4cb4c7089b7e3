/*
 * Drives the app's real route table through the router and checks which screen ends up on top, for
 * signed-in and signed-out users. init gives each test a reset router with the app's routes, an
 * UpdateGate around each page and a fresh QStackedWidget as host; cleanup takes this down again.
 * Tests navigate by location or through the Routes objects, then compare the router's stack, the
 * host's widgets and the built screen. Two lists collect side effects: m_log receives analytics
 * events from the fake client, m_reported the errors of page builds that failed.
 */
#include "../zelvaro_sdk/analytics/fake_analytics_client.h"

#include "Zelvaro/app_routes.h"
#include "Zelvaro/placeholder_page.h"
#include "Zelvaro/route_not_found_screen.h"
#include "Zelvaro/zel_root_view.h"
#include "core/analytics/zel_analytics.h"
#include "core/routing/app_route.h"
#include "core/zelvaro_sdk.h"
#include "providers/zel.h"
#include "screens/auth/auth_server_screen.h"
#include "screens/chat/chat_screen.h"
#include "screens/init/init_screen.h"
#include "screens/pages/pages_screen.h"
#include "widgets/smart_form/smart_form_panel.h"

#include "api/api_failure.h"
#include "utils/detached.h"

#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <QCoro/QCoroTask>

using namespace zel;

namespace {
// The screen a page shows: the object name of the built page inside its wrapper.
QString screenOf(QWidget *page)
{
    // Without a page the name is empty, so a comparison fails with a readable message instead of a
    // null access.
    if (!page)
        return {};
    // The wrapper set in init puts an UpdateGate around the page; the object name sits on the page
    // inside. A page without a gate is used as it is.
    if (auto *gate = qobject_cast<UpdateGate *>(page))
        page = gate->page();
    return page->objectName();
}

// Replaces the whole notifier state; a state with no user counts as signed out.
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
        // The fake client writes into m_log through this pointer, so tests clear the list in place
        // to start a new recording.
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_log));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
    }

    void init()
    {
        ZelRouter::instance().resetForTest();
        installAppRoutes();
        // Set before the host and before the first navigation, so that the pages built for a test
        // go through the gate.
        ZelRouter::instance().setPageWrapper(
            [](QWidget *p) -> QWidget * { return new UpdateGate(p); });
        m_host = std::make_unique<QStackedWidget>();
        ZelRouter::instance().setHost(m_host.get());
        // Tests start signed out; one that wants a guarded page has to call signIn(true) before it
        // navigates.
        signIn(false);
        m_log.clear();
        // Failures of page builds reach the uncaught-error recorder.
        m_reported.clear();
        // An entry reads "source: error text", which is why the tests look for the prefix "router:
        // ".
        setUncaughtHandler([this](const std::exception_ptr &error, const QString &source) {
            m_reported << source + QLatin1String(": ") + errorText(error);
        });
    }
    void cleanup()
    {
        // The handler captures this test object, so it is taken out once the test is over.
        setUncaughtHandler({});
        // The router was handed a raw pointer to the host, so it is reset while the host still
        // exists.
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
            // The query belongs to the location under test and is cut off for the expected path. A
            // guarded route sends a signed-out user to the start screen.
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
        // Each row yields two cases, so the 24 rows give 48; with the two for "/auth" and the
        // unknown path there are 51.
        for (const Row &row : rows) {
            const QString location = QString::fromLatin1(row.location);
            // "/home?tab=chats" gives "/home", the form screenPath returns; a location without "?"
            // stays whole.
            const QString path = location.section(QLatin1Char('?'), 0, 0);
            QTest::addRow("%s signed in", row.location)
                << location << true << path << QString::fromLatin1(row.screen);
            // For "/workspaces" this expects "/" with InitScreen; for the unguarded "/settings" it
            // expects the same result as when signed in.
            QTest::addRow("%s signed out", row.location)
                << location << false << (row.guarded ? QStringLiteral("/") : path)
                << (row.guarded ? QStringLiteral("InitScreen") : QString::fromLatin1(row.screen));
        }
        // The mobile sign-in is never shown: "/auth" always ends on the desktop sign-in.
        QTest::addRow("/auth signed in") << "/auth" << true << "/auth_server"
                                         << "AuthServerScreen";
        QTest::addRow("/auth signed out") << "/auth" << false << "/auth_server"
                                          << "AuthServerScreen";
        // An unknown location is not redirected: its own path stays and the not-found screen
        // stands in for the page.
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
        // The sign-in state must be set first, since it decides where go ends up.
        router.go(location);
        QCOMPARE(router.screenPath(), path);
        QCOMPARE(screenOf(router.currentPage()), screen);
        // A redirect leaves no trace of the requested page: signed out, "/workspaces" gives a
        // stack of one, holding "/".
        QCOMPARE(router.stack().size(), 1);
        // Pushing lands on the same page above the first one.
        router.go(QStringLiteral("/settings"));
        // "/settings" opens in both sign-in states, so it makes a sure base page. A redirected
        // push also adds one page, and pushing "/settings" onto itself still gives two entries.
        router.push(location);
        QCOMPARE(router.screenPath(), path);
        QCOMPARE(screenOf(router.currentPage()), screen);
        QCOMPARE(router.stack().size(), 2);
    }

    void routeTableHasTwentyFiveRoutes()
    {
        const QList<RouteDef> routes = appRoutes();
        // The 24 rows of everyRoute_data plus "/auth" make 25. A new route changes this count, and
        // one added at either end also changes the paths checked below.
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
        // asParams reads the record back from the current page, where the nullopt passed in has
        // become an empty string.
        QCOMPARE(AppRoute::asParams<NavHomeQ>().tab, std::optional<QString>(QString()));
    }

    void meetingTitleSurvivesTheLocation()
    {
        signIn(true);
        // Two spaces in a row, "&", "?" and "#" would each be lost or cut the title short if they
        // were not encoded.
        const QString title = QStringLiteral("Планёрка  & 会议 ?#");
        const NavMeetingQ query(title);
        // The number travels beside the location as the page's extra and does not appear in the
        // query.
        Routes::meeting.push(&query, std::any(42));
        QCOMPARE(AppRoute::asParams<NavMeetingQ>().title, std::optional<QString>(title));
        QCOMPARE(std::any_cast<int>(ZelRouter::instance().stack().constLast().extra), 42);
    }

    // A location whose page cannot be built ("userId" is no number) is
    // reported and never enters the stack: the user stays where they were, or
    // sees the not-found page when there is nowhere to stay; later
    // navigations work as before.
    void pageThatFailsToBuildIsDropped_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("push") << QStringLiteral("push");
        QTest::newRow("go") << QStringLiteral("go");
        QTest::newRow("replace") << QStringLiteral("replace");
    }
    void pageThatFailsToBuildIsDropped()
    {
        QFETCH(QString, operation);
        signIn(true);
        ZelRouter &router = ZelRouter::instance();
        router.go(QStringLiteral("/home"));
        // Created after the move to "/home", so it counts only signals from the failing navigation
        // and not from the setup.
        QSignalSpy changes(&router, &ZelRouter::changed);
        // The path is a known route and the user is signed in, so the failure comes from reading
        // the query, not from a redirect or a missing route.
        const QString broken = QStringLiteral("/user?userId=x");
        if (operation == QLatin1String("push"))
            router.push(broken);
        else if (operation == QLatin1String("go"))
            router.go(broken);
        else
            router.pushReplacement(broken);
        QCOMPARE(m_reported.size(), 1);
        QVERIFY2(m_reported[0].startsWith(QLatin1String("router: ")), qPrintable(m_reported[0]));
        QVERIFY(m_reported[0].contains(QLatin1String("userId")));
        QCOMPARE(router.stack().size(), 1);
        QCOMPARE(router.screenPath(), QStringLiteral("/home"));
        QCOMPARE(screenOf(router.currentPage()), QStringLiteral("HomeScreen"));
        // One widget means the failed attempt left nothing behind in the host, even for go and
        // replace, which would otherwise drop the home page.
        QCOMPARE(m_host->count(), 1);
        // Since the stack ends as it was, listeners to changed must not hear of the attempt.
        QCOMPARE(changes.count(), 0);

        Routes::settings.push();
        QCOMPARE(router.screenPath(), QStringLiteral("/settings"));
        QCOMPARE(screenOf(router.currentPage()), QStringLiteral("SettingsScreen"));
        QCOMPARE(m_host->currentWidget(), router.currentPage());
        // The home page stays in the host under the settings page, so the pop below can return to
        // it.
        QCOMPARE(m_host->count(), 2);
        router.pop();
        QCOMPARE(screenOf(router.currentPage()), QStringLiteral("HomeScreen"));
        // Still one report: the broken location is not tried again by later navigations.
        QCOMPARE(m_reported.size(), 1);
    }

    // The first navigation has nowhere to stay: the not-found page shows in
    // the failed page's place, and its back button leads on.
    void firstPageThatFailsShowsNotFound()
    {
        signIn(true);
        ZelRouter &router = ZelRouter::instance();
        // init leaves the stack empty, so unlike in the test above there is no earlier page to
        // fall back on.
        router.push(QStringLiteral("/user?userId=x"));
        QCOMPARE(m_reported.size(), 1);
        QVERIFY(m_reported[0].startsWith(QLatin1String("router: ")));
        QCOMPARE(router.stack().size(), 1);
        QCOMPARE(screenOf(router.currentPage()), QStringLiteral("RouteNotFoundScreen"));
        Routes::settings.push();
        QCOMPARE(screenOf(router.currentPage()), QStringLiteral("SettingsScreen"));
        QCOMPARE(m_reported.size(), 1);
    }

    // Pages navigated to before the host was set are built when it is; one
    // that fails then leaves the stack.
    void failedPageBuiltLateLeavesTheStack()
    {
        signIn(true);
        ZelRouter &router = ZelRouter::instance();
        // Without a host the router records entries but builds no widgets, so the broken location
        // is not noticed yet.
        router.setHost(nullptr);
        router.go(QStringLiteral("/home"));
        router.push(QStringLiteral("/user?userId=x"));
        // Both entries count here; after setHost the stack shrinks to one, with "/home" on top.
        QCOMPARE(router.stack().size(), 2);
        router.setHost(m_host.get());
        QCOMPARE(m_reported.size(), 1);
        QVERIFY(m_reported[0].startsWith(QLatin1String("router: ")));
        QCOMPARE(router.stack().size(), 1);
        QCOMPARE(screenOf(router.currentPage()), QStringLiteral("HomeScreen"));
        QCOMPARE(m_host->count(), 1);
    }

    // "/pages" builds the smart page screen from its query. Without a script
    // there is nothing to ask the server: the panel fails at once, offline.
    void pagesBuildsTheScreenWithoutTheNetwork()
    {
        signIn(true);
        ZelRouter &router = ZelRouter::instance();
        router.go(QStringLiteral("/pages?scriptAccId=S&accId=W&actorId=A"));
        // init's wrapper puts the screen inside an UpdateGate, so two casts are needed to reach
        // it.
        auto *screen =
            qobject_cast<PagesScreen *>(qobject_cast<UpdateGate *>(router.currentPage())->page());
        QVERIFY(screen);
        SmartFormPanel *panel = screen->panel();
        QVERIFY(panel);
        // Checked straight after go, with no event loop in between, so the panel must have failed
        // during the build itself.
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
        // The query is null because the actor is passed as an object, in the extra argument.
        Routes::chat.push(nullptr, actor);
        QWidget *page = ZelRouter::instance().currentPage();
        if (auto *gate = qobject_cast<UpdateGate *>(page))
            page = gate->page();
        auto *screen = qobject_cast<ChatScreen *>(page);
        QVERIFY(screen);
        // Shared pointers compare by address, so the screen must hold this very actor and not an
        // equal one.
        QCOMPARE(screen->actor(), actor);
    }

    void pushReplacementAndPop()
    {
        signIn(true);
        ZelRouter &router = ZelRouter::instance();
        Routes::home.go(NavHomeQ(QStringLiteral("events")));
        Routes::event.push(nullptr, std::any(QStringLiteral("actor")));
        Routes::chat.pushReplacement(std::any(QStringLiteral("chat actor")));
        // The stack goes from home to home and event, then to home and chat: a replacement keeps
        // the depth at two.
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
            // Returning false lets the event go on to the page, so counting does not change how it
            // shows.
            bool eventFilter(QObject *, QEvent *event) override
            {
                shows += event->type() == QEvent::Show ? 1 : 0;
                return false;
            }
        };
        ZelRouter &router = ZelRouter::instance();
        m_host->resize(400, 300);
        // Child widgets get Show events only under a visible parent, so a hidden host would leave
        // the counters at 0.
        m_host->show();
        // Both this list and the page builder share ownership, so a counter outlives its page and
        // can be read after the page is dropped.
        QList<std::shared_ptr<ShowCount>> counts;
        for (const char *name : {"first", "second", "third"}) {
            auto count = std::make_shared<ShowCount>();
            counts.append(count);
            router.pushPage(QString::fromLatin1(name), [count] {
                auto *page = new QWidget;
                // Installed before the page is handed to the router, so its first Show is counted
                // too.
                page->installEventFilter(count.get());
                return page;
            });
        }
        // Each showed once, when it came on top.
        for (const auto &count : counts)
            QCOMPARE(count->shows, 1);
        // Replacing the top brings the new page straight to the front.
        router.pushReplacement(QStringLiteral("/missing"));
        // Only "third" was replaced; had it been removed before the new page came up, "second"
        // would have shown in between and stand at 2.
        QCOMPARE(counts[1]->shows, 1);
        QCOMPARE(router.stack().size(), 3);
        router.pop();
        QCOMPARE(counts[1]->shows, 2); // the page under the top shows again
        // This drops "first" and "second" at once. Neither count may rise, so the new page has to
        // come to the front before they go.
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
        // Pushed above home, the screen has a page to return to, so this click is a pop.
        auto *screen = qobject_cast<RouteNotFoundScreen *>(
            qobject_cast<UpdateGate *>(router.currentPage())->page());
        QVERIFY(screen);
        QCOMPARE(screen->backButton()->toolTip(), QStringLiteral("Back"));
        QTest::mouseClick(screen->backButton(), Qt::LeftButton);
        QCOMPARE(router.screenPath(), QStringLiteral("/home"));
        // With nothing to pop, back goes to the start screen.
        router.go(QStringLiteral("/missing"));
        // Fetched again because go built a new screen; the earlier pointer belongs to the one that
        // was popped.
        screen = qobject_cast<RouteNotFoundScreen *>(
            qobject_cast<UpdateGate *>(router.currentPage())->page());
        QTest::mouseClick(screen->backButton(), Qt::LeftButton);
        QCOMPARE(router.screenPath(), QStringLiteral("/"));
    }

    void screenLog()
    {
        // ZelRootView takes the place of the bare host here, so the fixture's router state and
        // host go first, in the same order as in cleanup.
        ZelRouter::instance().resetForTest();
        m_host.reset();
        signIn(true);
        ZelRootView root;
        ZelRouter &router = ZelRouter::instance();
        // Cleared once the root view exists, so that only the navigations below are compared.
        m_log.clear();
        Routes::home.go(NavHomeQ());
        router.push(QStringLiteral("/event"));
        router.pop();
        Q_EMIT router.changed(); // the same visible screen again logs nothing
        // Three navigations and one extra signal give three entries. The query is left out:
        // "/home?tab=" is logged as "/home".
        QCOMPARE(m_log,
                 (QStringList{QStringLiteral("screen /home"), QStringLiteral("screen /event"),
                              QStringLiteral("screen /home")}));
        QCOMPARE(root.lastLoggedScreen(), QStringLiteral("/home"));
    }

private:
    QStringList m_log;
    QStringList m_reported;
    // Owned here and only lent to the router. It is empty after screenLog, and resetting it again
    // in cleanup does nothing.
    std::unique_ptr<QStackedWidget> m_host;
};

// The pages are widgets, so a full QApplication is needed.
QTEST_MAIN(TstRouteTable)
#include "tst_route_table.moc"
