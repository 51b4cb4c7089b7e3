// The home screen offscreen with real clicks: tabs from the query, the tab bar
// and its breakpoint, the AI and settings destinations, the no-workspace page,
// the first-frame prompts, the list's rows, compose and search, and the list's
// registration with the events notifier. Pages come from a fake actor source.
#include "actor_card_event.h"
#include "core/events/events.h"
#include "core/routing/zel_router.h"
#include "core/services/actors_service.h"
#include "core/storage/storage.h"
#include "home_test_support.h"
#include "providers/zel.h"
#include "screens/chat/chat_create.h"
#include "screens/home/events_list.h"
#include "screens/home/home_adaptive_layout.h"
#include "screens/home/home_filter_chips.h"
#include "screens/home/home_list_header.h"
#include "screens/home/home_nav_bar.h"
#include "screens/home/home_screen.h"
#include "screens/home/home_search_field.h"
#include "screens/home/home_top_bar.h"
#include "screens/workspaces/home_workspace_sidebar.h"
#include "smart_list.h"
#include "smart_list_element.h"
#include "utils/clock.h"
#include "widgets/ui/popup_service.h"
#include "zel_modal_sheet.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

using namespace zel;

namespace {
// Stand-ins for the first frame's prompts; an empty step shows nothing, so
// the screen under test never opens the real what's-new sheet.
HomeScreen::WhatsNewStep g_whatsNew;
HomeScreen::ReviewStep g_review;

// HomeScreen takes both steps in one call, so changing one means sending the other's current value
// again. An empty global is replaced by a coroutine that finishes at once: the what's-new step
// answers noNote without a note, and the review step just returns.
void applyPromptSteps()
{
    HomeScreen::setPromptSteps(
        g_whatsNew ? g_whatsNew
                   : HomeScreen::WhatsNewStep(
                         [](QWidget *) -> QCoro::Task<std::optional<WhatsNewDecision>> {
                             co_return WhatsNewDecision{WhatsNewReason::noNote, std::nullopt};
                         }),
        g_review ? g_review
                 : HomeScreen::ReviewStep([](QWidget *) -> QCoro::Task<> { co_return; }));
}

// The step lives in a global and so outlasts the test that set it. Lambdas that capture a test's
// locals by reference stay installed until init() puts the empty steps back before the next test.
void setWhatsNewStep(HomeScreen::WhatsNewStep step)
{
    g_whatsNew = std::move(step);
    applyPromptSteps();
}

void setReviewStep(HomeScreen::ReviewStep step)
{
    g_review = std::move(step);
    applyPromptSteps();
}

// Pages of generated events and chats, newest first; records every filter.
class FakeSource : public ActorSource
{
public:
    // Every filter passed to actorsFiltersGet(), in call order. Tests read its size as the number
    // of pages requested, and init() empties it so that each test counts from zero.
    QList<ActorFilter> asked;

    // Both single-actor lookups finish at once with a null pointer; actors come only from the
    // paged query below.
    QCoro::Task<std::shared_ptr<ZelActor>> actorGet(QString, QString) override { co_return {}; }
    QCoro::Task<std::shared_ptr<ZelActor>> actorGetByRef(QString, qint64, QString) override
    {
        co_return {};
    }
    // Serves the slice from offset up to offset + limit, cut off at the total. With 45 events and
    // a limit of 30, offset 0 yields rows 0 to 29, offset 30 yields the remaining 15, and offset
    // 45 yields an empty list.
    QCoro::Task<QList<std::shared_ptr<ZelActor>>> actorsFiltersGet(ActorFilter filter) override
    {
        asked.append(filter);
        // The list type is optional, and an unset one compares unequal to "chats", so it is served
        // as events.
        const bool chats = filter.listType == QStringLiteral("chats");
        // 45 events do not fit into the list's page of 30, so pagesFollowTheChips() sees a full
        // first page with rows left over; 12 chats fit into one page.
        const int total = chats ? 12 : 45;
        QList<std::shared_ptr<ZelActor>> page;
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        for (qint64 i = filter.offset; i < std::min<qint64>(total, filter.offset + filter.limit);
             ++i) {
            // The id is built from workspace, kind and index, for example "ws-acme-event-0". The
            // same row keeps its id across requests, and an event never shares an id with a chat.
            const QString id =
                QStringLiteral("%1-%2-%3").arg(filter.accId, chats ? "chat" : "event").arg(i);
            // Each row is 5400 seconds (90 minutes) older than the one before, which gives the
            // newest-first order. Row 16 is exactly one day older than row 0, since 16 * 5400 =
            // 86400, so the generated events span several days.
            Json json{{"id", id.toStdString()},
                      {"title", (chats ? "Chat " : "Planning session ") + std::to_string(i)},
                      {"description", "Agenda for the week"},
                      {"updatedAt", now - i * 5400},
                      {"formId", 1001}};
            // Even indexes become p2p chats and odd ones group chats, so a page mixes both types.
            // Events carry no data object.
            if (chats)
                json["data"] = {{"chatType", i % 2 ? "group" : "p2p"}};
            page.append(ZelActor::fromJson(json, Json(filter.accId.toStdString())));
        }
        co_return ActorsService::instance().actors(page);
    }
    QCoro::Task<std::shared_ptr<ZelActor>> createActor(ActorCreate) override
    {
        // The co_return below is unreachable but needed: it makes this function a coroutine.
        // Without it the exception would leave the call itself instead of being stored in the task
        // and thrown when that is awaited.
        throw std::logic_error("this source does not write actors");
        co_return std::shared_ptr<ZelActor>();
    }
    QCoro::Task<std::shared_ptr<ZelActor>> updateActor(ActorUpdate) override
    {
        throw std::logic_error("this source does not write actors");
        co_return std::shared_ptr<ZelActor>();
    }
};

// An empty page for routes that the tests check only by path. Each call makes a new widget without
// a parent.
QWidget *stub(const RoutePage &)
{
    return new QWidget;
}
} // namespace

// The router, the actor source, the events notifier and the clock are installed once and shared by
// all tests. init() resets what a test may have changed, and cleanup() ends the coroutines that a
// screen left waiting, so the tests do not depend on their order.
class TestHomeScreenView : public QObject
{
    Q_OBJECT
    QStackedWidget m_routes;
    // Shared with ActorsService; the test keeps its own pointer to read the recorded filters.
    std::shared_ptr<FakeSource> m_source;
    // EventsList receives this as a raw pointer, so it has to stay alive until cleanupTestCase()
    // has set that pointer back to null.
    std::unique_ptr<Events> m_events;
    QStringList m_analytics;
    // The home screen's one-second wait runs on this clock. Tests end the wait with advance(1000)
    // instead of sleeping, and pendingTimers() tells them whether it has started.
    ManualClock m_clock;

    // Passing std::nullopt leaves the user signed in without a workspace, the state in which the
    // home screen shows its no-workspace page.
    void signIn(std::optional<ZelSelectedWorkspace> workspace)
    {
        ZelUser me;
        me.id = 1;
        zelNotifier().setStateForTest(ZelState{me, std::move(workspace)});
    }
    // With the defaults the workspace has no AI and the tab bar holds three tabs. A non-empty
    // aiRef adds the fourth, "ai", and agent is the value the AI opener is then called with.
    static ZelSelectedWorkspace acme(QString aiRef = {}, bool agent = false, bool streams = false)
    {
        return hometest::workspace("ws-acme", "Acme Studio", 1000, streams, std::move(aiRef),
                                   agent);
    }
    // Waits for the storage read to finish, so it can stand directly inside QCOMPARE, or inside
    // QTRY_COMPARE when the write may still be under way.
    static std::optional<QString> storedTab() { return QCoro::waitFor(Storage::homeTabGet()); }

private Q_SLOTS:
    void initTestCase()
    {
        ZelRouter &router = ZelRouter::instance();
        router.resetForTest();
        QList<RouteDef> routes;
        for (const char *path : {"/settings", "/workspaces", "/event", "/chat", "/search/event",
                                 "/search/chat", "/event/create", "/notifications"})
            routes.append({QString::fromLatin1(path), {}, stub});
        // A route without a tab in its query hands the screen an empty string, which opens the
        // events list.
        routes.append({QStringLiteral("/home"), {}, [](const RoutePage &p) {
                           return new HomeScreen(p.query.value(QStringLiteral("tab")));
                       }});
        router.setRoutes(routes);
        router.setHost(&m_routes);
        m_source = std::make_shared<FakeSource>();
        ActorsService::instance().setSource(m_source);
        m_events = std::make_unique<Events>(eventsController());
        EventsList::setEventsForTest(m_events.get());
        HomeScreen::setClockForTest(&m_clock);
        hometest::recordAnalytics(&m_analytics);
    }
    // The two test hooks hold raw pointers to members of this object, so they are cleared before
    // those members are destroyed.
    void cleanupTestCase()
    {
        EventsList::setEventsForTest(nullptr);
        HomeScreen::setClockForTest(nullptr);
        ZelRouter::instance().resetForTest();
        zelNotifier().resetForTest();
        ActorsService::instance().resetForTest();
    }
    void cleanup()
    {
        // A first-frame wait still pending would keep its coroutine suspended
        // past the end of the program: let it run out after its screen is gone.
        ZelRouter::instance().go(QStringLiteral("/notifications"));
        // processEvents() does not delete objects released with deleteLater() when no event loop
        // is running, so these deletions are forced here. The screen is then gone before the clock
        // moves on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A resumed coroutine may start another wait, hence the loop. The limit of ten steps keeps
        // a timer that starts itself again from hanging the run.
        for (int i = 0; i < 10 && m_clock.pendingTimers() > 0; ++i)
            m_clock.advance(1000);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    void init()
    {
        m_analytics.clear();
        m_source->asked.clear();
        // Leaving /home first means that a later go("/home") in the test builds a new screen.
        ZelRouter::instance().go(QStringLiteral("/notifications"));
        // "none" is not the name of a tab, so a test can tell that nothing was stored:
        // aiTabKeepsTheCurrentTab() expects to find it unchanged.
        QCoro::waitFor(Storage::homeTabSet(QStringLiteral("none")));
        signIn(acme());
        setWhatsNewStep({});
        setReviewStep({});
        // Drops an opener whose captured locals belonged to an earlier test.
        HomeScreen::setAiOpener({});
    }

    // "ai" and "settings" exist in the tab bar but are not lists. Like an empty name, they fall
    // back to events.
    void tabFromTheQuery_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<SmartListType>("type");
        QTest::newRow("chats") << "chats" << SmartListType::chats;
        QTest::newRow("events") << "events" << SmartListType::events;
        QTest::newRow("empty") << "" << SmartListType::events;
        QTest::newRow("ai") << "ai" << SmartListType::events;
        QTest::newRow("other") << "settings" << SmartListType::events;
    }
    void tabFromTheQuery()
    {
        QFETCH(QString, tab);
        QFETCH(SmartListType, type);
        QWidget window;
        auto *home = new HomeScreen(tab);
        QVERIFY(hometest::showIn(window, home, {400, 700}));
        QVERIFY(home->eventsList());
        QCOMPARE(home->eventsList()->listType(), type);
        // Tab index 0 is the events list and 1 the chats list; the other tests rely on the same
        // numbers.
        QCOMPARE(home->currentTab(), type == SmartListType::chats ? 1 : 0);
        // The request may go out only after the event loop has run, so it is polled for. The
        // filter then proves that the chosen type reached the source and not just the view.
        QTRY_VERIFY(!m_source->asked.isEmpty());
        QCOMPARE(m_source->asked.first().listType.value_or(QString()), smartListTypeName(type));
    }

    // The floating tab bar's glass keeps 12 px from the window's bottom edge,
    // its shadow's room hanging below it.
    void tabBarSitsTwelvePixelsAboveTheBottom()
    {
        QWidget window;
        auto *home = new HomeScreen;
        QVERIFY(hometest::showIn(window, home, {400, 700}));
        HomeNavBar *bar = home->navBar();
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());
        QVERIFY(bar->overhang() > 0);
        // glassRect() is in the bar's own coordinates and has to be mapped to the window before it
        // can be compared with the window's edge.
        const QRect glass(bar->mapTo(&window, bar->glassRect().topLeft()), bar->glassRect().size());
        // QRect::bottom() is the last row inside the rectangle, hence the - 1 on the window's
        // side. In a window 700 px high the last row is 699, so the glass must end at row 687.
        QCOMPARE(window.height() - 1 - glass.bottom(), 12);
        // One pixel of tolerance covers integer rounding. A glass 300 px wide placed exactly in
        // the middle of 400 px spans 50 to 349, and QRect gives its centre as 199 instead of 200.
        QVERIFY(qAbs(glass.center().x() - window.width() / 2) <= 1);
    }

    // At 800 px the window is below the sidebar's breakpoint, so the tab bar is present. Each
    // switch is checked in four places: the tab index, the list, the stored tab and the analytics
    // line.
    void tabBarSwitchesLists()
    {
        QWidget window;
        auto *home = new HomeScreen;
        QVERIFY(hometest::showIn(window, home, {800, 700}));
        HomeNavBar *bar = home->navBar();
        QVERIFY(bar);
        QStringList ids;
        for (HomeNavTab *t : bar->tabs())
            ids << t->destination().id;
        // acme() without an AI reference gives no "ai" tab.
        QCOMPARE(ids, (QStringList{"events", "chats", "settings"}));
        QVERIFY(bar->tab("events")->selected());
        QVERIFY(bar->isVisible());

        QTest::mouseClick(bar->tab("chats"), Qt::LeftButton);
        QCOMPARE(home->currentTab(), 1);
        QCOMPARE(home->eventsList()->listType(), SmartListType::chats);
        // The bar is fetched from the screen again after a click, so the check reads the bar now
        // in use even if the switch has replaced the old one.
        QVERIFY(home->navBar()->tab("chats")->selected());
        QVERIFY(!home->navBar()->tab("events")->selected());
        QTRY_COMPARE(storedTab().value_or(QString()), QStringLiteral("chats"));
        QCOMPARE(hometest::captured(m_analytics, "home_tab_selected"),
                 QStringList{"capture home_tab_selected tab=chats"});

        QTest::mouseClick(home->navBar()->tab("events"), Qt::LeftButton);
        QCOMPARE(home->eventsList()->listType(), SmartListType::events);
        QTRY_COMPARE(storedTab().value_or(QString()), QStringLiteral("events"));

        // Settings is a destination, not a tab.
        QTest::mouseClick(home->navBar()->tab("settings"), Qt::LeftButton);
        QCOMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/settings"));
        // The click on settings is recorded in analytics like a tab, yet the current tab and the
        // stored tab stay on events.
        QCOMPARE(home->currentTab(), 0);
        QCOMPARE(hometest::captured(m_analytics, "home_tab_selected").last(),
                 QStringLiteral("capture home_tab_selected tab=settings"));
        QCOMPARE(storedTab().value_or(QString()), QStringLiteral("events"));
        QVERIFY(window.grab().toImage().save(QDir::temp().filePath("zel_home_tabs.png")));
    }

    void aiTabKeepsTheCurrentTab_data()
    {
        QTest::addColumn<bool>("agent");
        QTest::newRow("ai agent: console") << true;
        QTest::newRow("no agent: the workspace's AI chat") << false;
    }
    void aiTabKeepsTheCurrentTab()
    {
        QFETCH(bool, agent);
        // Replaces the workspace that init() signed in, before the screen is built, so that its
        // tab bar includes the AI tab.
        signIn(acme(QStringLiteral("ai-console"), agent));
        QList<bool> opened;
        HomeScreen::setAiOpener([&](QWidget *, bool a) { opened << a; });
        QWidget window;
        auto *home = new HomeScreen(QStringLiteral("chats"));
        QVERIFY(hometest::showIn(window, home, {800, 700}));
        HomeNavTab *ai = home->navBar()->tab("ai");
        QVERIFY(ai);
        QCOMPARE(home->navBar()->tabs().size(), 4);
        QVERIFY(!ai->selected());
        EventsList *before = home->eventsList();
        QTest::mouseClick(ai, Qt::LeftButton);
        QCOMPARE(opened, QList<bool>{agent});
        QCOMPARE(home->currentTab(), 1);
        // The same pointer as before the click: opening the AI must not rebuild the list.
        QCOMPARE(home->eventsList(), before);
        QVERIFY(!home->navBar()->tab("ai")->selected());
        QCOMPARE(storedTab().value_or(QString()), QStringLiteral("none"));
        QCOMPARE(hometest::captured(m_analytics, "home_tab_selected"),
                 QStringList{"capture home_tab_selected tab=ai"});
    }

    // The breakpoint lies between 1024 and 1025 px, and one row stands on each side of it.
    void sidebarOnExpandedWindows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sidebar");
        QTest::newRow("1024: tab bar") << 1024 << false;
        QTest::newRow("1025: sidebar") << 1025 << true;
        QTest::newRow("compact") << 400 << false;
    }
    void sidebarOnExpandedWindows()
    {
        QFETCH(int, width);
        QFETCH(bool, sidebar);
        QWidget window;
        // The window gets its width first, because a screen that is given a parent is built at
        // once.
        window.resize(width, 700);
        auto *home = new HomeScreen(QString(), &window);
        // The window has no layout, so the screen's geometry is set by hand here and again after
        // the resize below.
        home->setGeometry(0, 0, width, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(home->adaptiveLayout()->sidebar() != nullptr, sidebar);
        // Exactly one of the two navigations exists at a time; the missing one is a null pointer,
        // not a hidden widget.
        QCOMPARE(home->navBar() != nullptr, !sidebar);
        // Growing or shrinking across the breakpoint swaps the two.
        window.resize(sidebar ? 1024 : 1025, 700);
        home->setGeometry(0, 0, sidebar ? 1024 : 1025, 700);
        QTRY_COMPARE(home->adaptiveLayout()->sidebar() != nullptr, !sidebar);
        QCOMPARE(home->navBar() != nullptr, sidebar);
        // Here sidebar still means the starting state. When it is false the window has just grown
        // to 1025 px, and the new sidebar must show the tab that the screen was already on.
        if (!sidebar) {
            auto *side = qobject_cast<HomeWorkspaceSidebar *>(home->adaptiveLayout()->sidebar());
            QVERIFY(side);
            QCOMPARE(side->currentTab(), home->currentTab());
        }
    }

    void noWorkspaceGoesToTheWorkspaces()
    {
        signIn(std::nullopt);
        int reviews = 0;
        setReviewStep([&](QWidget *) -> QCoro::Task<> {
            ++reviews;
            co_return;
        });
        m_routes.resize(400, 700);
        m_routes.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_routes));
        ZelRouter::instance().go(QStringLiteral("/home"));
        auto *home = m_routes.findChild<HomeScreen *>();
        // These checks run before control returns to the event loop. Once the first frame is
        // handled the router leaves /home, and the page could no longer be inspected.
        QVERIFY(home);
        QVERIFY(home->noWorkspacePage());
        QVERIFY(!home->eventsList());
        auto *select = home->noWorkspacePage()->findChild<QPushButton *>("homeSelectWorkspace");
        QVERIFY(select);
        QCOMPARE(select->text(), QStringLiteral("Select workspace"));
        // The first frame replaces the stack with the workspaces.
        QTRY_COMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/workspaces"));
        // A single entry means /home was replaced, so there is no way back to a home screen
        // without a workspace.
        QCOMPARE(ZelRouter::instance().stack().size(), 1);
        // Two seconds is longer than the one-second wait, so a prompt sequence that had been
        // started would have reached the review step by now.
        m_clock.advance(2000);
        QCOMPARE(reviews, 0);
        m_routes.hide();

        // Given a parent, the screen is built at once.
        QWidget holder;
        auto *page = new HomeScreen(QString(), &holder);
        page->resize(400, 700);
        QVERIFY(page->noWorkspacePage());
        QTest::mouseClick(page->noWorkspacePage()->findChild<QPushButton *>("homeSelectWorkspace"),
                          Qt::LeftButton);
        QCOMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/workspaces"));
    }

    // The numbers are the expected calls of each step. The review is asked for only after the
    // what's-new step has run and shown no note; a covered screen runs neither.
    void firstFramePrompts_data()
    {
        QTest::addColumn<bool>("note");
        QTest::addColumn<bool>("covered");
        QTest::addColumn<int>("whatsNew");
        QTest::addColumn<int>("reviews");
        QTest::newRow("nothing new: review") << false << false << 1 << 1;
        QTest::newRow("a note: no review") << true << false << 1 << 0;
        QTest::newRow("covered: neither") << false << true << 0 << 0;
    }
    void firstFramePrompts()
    {
        QFETCH(bool, note);
        QFETCH(bool, covered);
        QFETCH(int, whatsNew);
        QFETCH(int, reviews);
        int asked = 0;
        int reviewed = 0;
        setWhatsNewStep([&](QWidget *) -> QCoro::Task<std::optional<WhatsNewDecision>> {
            ++asked;
            if (note)
                co_return WhatsNewDecision{WhatsNewReason::show, releaseNotes().first()};
            co_return WhatsNewDecision{WhatsNewReason::alreadySeen, std::nullopt};
        });
        setReviewStep([&](QWidget *) -> QCoro::Task<> {
            ++reviewed;
            co_return;
        });
        ZelRouter::instance().go(QStringLiteral("/home"));
        auto *home = qobject_cast<HomeScreen *>(ZelRouter::instance().currentPage());
        QVERIFY(home);
        m_routes.resize(400, 700);
        m_routes.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_routes));
        // The wait starts only after the first frame, so the timer is polled for. Advancing the
        // clock earlier would leave the wait untouched.
        QTRY_COMPARE(m_clock.pendingTimers(), 1); // the one-second wait
        QCOMPARE(asked, 0);
        // Pushing keeps the home screen alive in the stack, below the new page. The sequence still
        // has to finish, but without calling either step.
        if (covered)
            ZelRouter::instance().push(QStringLiteral("/settings"));
        // Events run while the next check polls. If the screen were destroyed meanwhile, the
        // QPointer would turn null and the check would fail instead of reading freed memory.
        QPointer<HomeScreen> guard(home);
        m_clock.advance(1000);
        QTRY_VERIFY(guard && guard->firstFrameSequenceDone());
        QCOMPARE(asked, whatsNew);
        QCOMPARE(reviewed, reviews);
        m_routes.hide();
    }

    // Made before it has a window (as the router makes it), the screen builds
    // once, for the width of the window it is shown in: one layout, one first
    // page.
    void buildsOnceForTheWindowItIsShownIn_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("sidebar");
        QTest::newRow("wide: sidebar") << QSize(1280, 800) << true;
        QTest::newRow("narrow: tab bar") << QSize(400, 700) << false;
    }
    void buildsOnceForTheWindowItIsShownIn()
    {
        QFETCH(QSize, size);
        QFETCH(bool, sidebar);
        QWidget window;
        auto *home = new HomeScreen;
        // Connected before the window is shown; otherwise the one build would be missed.
        QSignalSpy builds(home, &HomeScreen::rebuilt);
        // Without a parent nothing is built yet, so there is no list and no request is sent for a
        // width that would turn out wrong.
        QVERIFY(!home->eventsList());
        QVERIFY(hometest::showIn(window, home, size));
        QCOMPARE(builds.count(), 1);
        QVERIFY(home->adaptiveLayout());
        QCOMPARE(home->adaptiveLayout()->sidebar() != nullptr, sidebar);
        QCOMPARE(home->navBar() != nullptr, !sidebar);
        QTRY_COMPARE(m_source->asked.size(), 1);
        // QTRY_COMPARE stops at the first request. The extra 50 ms give an unwanted second one
        // time to appear.
        QTest::qWait(50);
        QCOMPARE(m_source->asked.size(), 1);
        QCOMPARE(builds.count(), 1);
        // The first-frame wait runs out while the screen is still there.
        QTRY_COMPARE(m_clock.pendingTimers(), 1);
        m_clock.advance(1000);
        QTRY_VERIFY(home->firstFrameSequenceDone());
    }

    void screenLeftBeforeTheWaitSkipsTheRest()
    {
        int asked = 0;
        setWhatsNewStep([&](QWidget *) -> QCoro::Task<std::optional<WhatsNewDecision>> {
            ++asked;
            co_return std::nullopt;
        });
        {
            QWidget window;
            auto *home = new HomeScreen;
            QVERIFY(hometest::showIn(window, home, {400, 700}));
            QTRY_COMPARE(m_clock.pendingTimers(), 1);
        }
        // The scope above has destroyed the screen while its wait was pending. The coroutine now
        // resumes without a screen and must end before it reaches the what's-new step.
        m_clock.advance(1000);
        QCoreApplication::processEvents();
        QCOMPARE(asked, 0);
    }

    // The list column is the name expected both in the analytics lines and as the card's swipe
    // list.
    void rowsComposeAndSearch_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("rowRoute");
        QTest::addColumn<QString>("searchRoute");
        QTest::addColumn<QString>("list");
        QTest::newRow("events") << "events"
                                << "/event"
                                << "/search/event"
                                << "events";
        QTest::newRow("chats") << "chats"
                               << "/chat"
                               << "/search/chat"
                               << "chats";
    }
    // The screen sits in a window of its own and not in the router's host. Navigation therefore
    // only changes the router's path, and the screen stays clickable for the next step.
    void rowsComposeAndSearch()
    {
        QFETCH(QString, tab);
        QFETCH(QString, rowRoute);
        QFETCH(QString, searchRoute);
        QFETCH(QString, list);
        QWidget window;
        auto *home = new HomeScreen(tab);
        QVERIFY(hometest::showIn(window, home, {420, 800}));
        EventsList *view = home->eventsList();
        // Live rows appear once the first page has arrived, so this also waits for the controller
        // to hold row 0.
        QTRY_VERIFY(view->list()->liveRowCount() > 3);
        const auto first = view->controller()->at(0);
        auto *row = view->list()->rowFor(first->id);
        QVERIFY(row);
        auto *card = row->findChild<ActorCardEvent *>();
        QVERIFY(card);
        QCOMPARE(card->actor(), first);
        QCOMPARE(card->swipeList(), list);
        card->setFocus();
        QTest::keyClick(card, Qt::Key_Return);
        QCOMPARE(ZelRouter::instance().screenPath(), rowRoute);
        // The pointer form of any_cast gives null for any other stored type instead of throwing.
        // The comparison is by pointer: the opened page must receive the very actor the row shows,
        // not an equal copy.
        const auto *passed =
            std::any_cast<std::shared_ptr<ZelActor>>(&ZelRouter::instance().stack().last().extra);
        QVERIFY(passed && *passed == first);

        QTest::mouseClick(view->header()->searchField(), Qt::LeftButton);
        QCOMPARE(ZelRouter::instance().screenPath(), searchRoute);
        QVERIFY(m_analytics.contains("capture search_opened from=" + list));

        QTest::mouseClick(view->header()->topBar()->switcher(), Qt::LeftButton);
        QCOMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/workspaces"));
        QVERIFY(m_analytics.contains("capture workspace_switcher_opened"));

        QTest::mouseClick(view->header()->topBar()->composeButton(), Qt::LeftButton);
        QVERIFY(m_analytics.contains("capture home_compose_tapped list=" + list));
        if (list == QLatin1String("events")) {
            QCOMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/event/create"));
        } else {
            // The new-chat picker in a titled modal popup.
            auto *picker = window.findChild<ChatCreate *>("homeCreateChatPopup");
            QVERIFY(picker);
            QTRY_VERIFY(picker->isVisible());
            ZelModalSheet *sheet = ZelModalSheet::of(picker);
            QVERIFY(sheet);
            const auto headers = sheet->findChildren<ModalPopupHeader *>();
            QVERIFY(!headers.isEmpty());
            QCOMPARE(headers.first()->text(), QStringLiteral("Create New Chat"));
            sheet->dismiss();
        }
    }

    void pagesFollowTheChips()
    {
        QWidget window;
        auto *home = new HomeScreen;
        QVERIFY(hometest::showIn(window, home, {420, 800}));
        EventsList *view = home->eventsList();
        // One page of the 45 generated events.
        QTRY_COMPARE(view->controller()->count(), 30);
        QCOMPARE(m_source->asked.size(), 1);
        // Taken as a copy, because a later request appends to the list and may move its elements.
        const ActorFilter all = m_source->asked.first();
        QCOMPARE(all.accId, QStringLiteral("ws-acme"));
        QCOMPARE(all.formId, std::optional<qint64>(1001));
        QCOMPARE(all.limit, 30);
        QCOMPARE(all.offset, 0);
        // The first chip sends starred as an explicit false, while the reaction and the linked
        // actor stay unset.
        QCOMPARE(all.starred, std::optional<bool>(false));
        QVERIFY(!all.reactionName && !all.linkedToActorId);
        // No "Streams" form: no stream chips and no gear.
        QTRY_VERIFY(view->streamsLoaded());
        QCOMPARE(view->chips().size(), 6);

        // Pill 3 narrows the list by the reaction "sign". This takes a new request to the source,
        // not a filter over the rows already loaded.
        HomeFilterPill *toSign = view->header()->chipRow()->pills()[3];
        QTest::mouseClick(toSign, Qt::LeftButton);
        QTRY_COMPARE(m_source->asked.size(), 2);
        QCOMPARE(m_source->asked.last().reactionName.value_or(QString()), QStringLiteral("sign"));
        QVERIFY(!m_source->asked.last().queryData);
        QVERIFY(view->header()->chipRow()->pills()[3]->selected());
        QVERIFY(!view->header()->chipRow()->pills()[0]->selected());
        QVERIFY(window.grab().toImage().save(QDir::temp().filePath("zel_home_to_sign.png")));
    }

    void destroyedListLeavesTheEventsNotifier()
    {
        const ZelSelectedWorkspace ws = acme();
        auto *first = new EventsList(ws, nullptr, SmartListType::events);
        // The list registers some time after its constructor returns, so the registration is
        // polled for. Deleting the list must clear it at once, or the notifier would keep a
        // dangling pointer.
        QTRY_COMPARE(m_events->actorsController(), first->realtime());
        delete first;
        QCOMPARE(m_events->actorsController(), nullptr);

        // A list that is no longer the registered one leaves the newer one alone.
        auto *older = new EventsList(ws, nullptr, SmartListType::events);
        QTRY_COMPARE(m_events->actorsController(), older->realtime());
        auto *newer = new EventsList(ws, nullptr, SmartListType::chats);
        QTRY_COMPARE(m_events->actorsController(), newer->realtime());
        // The newer list has already taken the single registration, so the older one's destructor
        // has to check that the registered controller is its own before clearing it.
        delete older;
        QCOMPARE(m_events->actorsController(), newer->realtime());
        delete newer;
        QCOMPARE(m_events->actorsController(), nullptr);
    }
};

// The tests create widgets, which need a full application object and not just a core one.
QTEST_MAIN(TestHomeScreenView)
#include "tst_home_screen_view.moc"
#include <stdexcept>
