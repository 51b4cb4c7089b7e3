// End to end against the dev server over real HTTPS and WSS: the home lists
// page through "actor/filter/list", the filter chips change what is asked for
// (read back from the server's request recorder), realtime changes move and
// add rows, and another workspace reloads the list shown.
#include "api/config.h"
#include "api/http/request_factory.h"
#include "api/rpc/rpc_actor.h"
#include "api/ws/ws_api.h"
#include "core/events/events.h"
#include "core/routing/zel_router.h"
#include "core/services/actors_service.h"
#include "dev_server_fixture.h"
#include "home_test_support.h"
#include "providers/zel.h"
#include "screens/home/events_list.h"
#include "screens/home/home_filter_chips.h"
#include "screens/home/home_list_header.h"
#include "screens/home/home_screen.h"
#include "screens/home/home_top_bar.h"
#include "screens/workspaces/streams_dialog.h"
#include "smart_list.h"
#include "smart_list_element.h"
#include "utils/logger.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>

using namespace zel;
using zeldev::DevServerFixture;
using zeldev::TestClient;

namespace {
// Comparing dumped text keeps the JSON type visible: the number 1001 gives 1001, while the string
// gives the same digits in quotes and would not match.
QString dump(const Json &json)
{
    return QString::fromStdString(json.dump());
}
// Gives strings without their quotes and falls back to dump() for other values, so a field of the
// wrong type shows up as a failed comparison and not as an exception.
QString text(const Json &json)
{
    return json.is_string() ? QString::fromStdString(json.get<std::string>()) : dump(json);
}
// Json reads a braced list of string-keyed pairs as an object and {"p2p", "group"} as an array,
// which makes this {"chatType":{"$nin":["p2p","group"]}}. The brace depth matters, since one level
// less changes the shape.
const Json kEventsAll{{"chatType", {{"$nin", {"p2p", "group"}}}}};
const Json kChatsAll{{"chatType", {{"$in", {"p2p", "group"}}}}};
} // namespace

// The server, the signed-in client and Events are created once and shared, while init() resets the
// recorder, the analytics lines and the shared actors. Qt Test runs the slots in the order they
// are declared, and server data changed by one test can be seen by a later one. Keep that in mind
// when moving tests that expect exact counts: pushedChangesMoveAndAddRows() creates a chat and
// does not delete it.
class TestE2eHome : public QObject
{
    Q_OBJECT
    DevServerFixture m_fixture;
    std::unique_ptr<TestClient> m_alice;
    std::unique_ptr<Events> m_events;
    QStringList m_analytics;
    // The session reader looks this up when it is called, so a test switches the workspace for
    // Events by assigning to it. init() sets it back.
    QString m_wsId = QStringLiteral("ws-acme");

    // The "actor/filter/list" requests of the home list (the streams have limit 100).
    QList<Json> pageRequests()
    {
        QList<Json> out;
        // Reads the recorder anew on each call, so the result can grow between two calls and works
        // inside QTRY_COMPARE. A request without a limit counts as 0 and is left out.
        for (const auto &r : m_fixture.server().faults().recorded())
            if (r.method == QLatin1String("actor/filter/list") && r.params.value("limit", 0) == 30)
                out.append(r.params);
        return out;
    }
    QList<Json> streamRequests()
    {
        QList<Json> out;
        for (const auto &r : m_fixture.server().faults().recorded())
            if (r.method == QLatin1String("actor/filter/list") && r.params.value("limit", 0) == 100)
                out.append(r.params);
        return out;
    }
    // Requests counted after this call start from zero, so a test first waits until its loading is
    // over and then resets.
    void resetRecorder() { QCOMPARE(m_alice->control(QStringLiteral("/_test/reset")).status, 200); }
    // Returns null when there is no chip of that name. Callers look the pill up again for a later
    // click and do not rely on an old pointer.
    static HomeFilterPill *pill(EventsList &list, const QString &name)
    {
        for (HomeFilterPill *p : list.header()->chipRow()->pills())
            if (p->chip().name == name)
                return p;
        return nullptr;
    }
    // Goes through the test client and not through the app's own RPC code, so it acts like a
    // change made elsewhere. A status other than 200 is logged without failing the test, and a
    // reply without "result" gives an empty object.
    Json rpc(const char *method, const Json &params)
    {
        const auto reply = m_alice->rpc(QString::fromLatin1(method), params);
        if (reply.status != 200)
            qWarning() << method << reply.body;
        return reply.json.value("result", Json::object());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_fixture.ok(), qPrintable(m_fixture.error()));
        initLogger();
        // The server's CA path goes into the environment before reloadTrust() is called, and both
        // come before the app code sends its requests over HTTPS.
        qputenv("ZELVARO_EXTRA_CA", m_fixture.server().caPath().toLocal8Bit());
        RequestFactory::instance().reloadTrust();
        m_alice = std::make_unique<TestClient>(m_fixture);
        // User 1 is also the user in the session reader below and in
        // switchingWorkspaceReloadsTheList(), so the three have to change together.
        const QString sid = m_alice->signIn(1);
        QVERIFY(!sid.isEmpty());
        m_alice->setSession(sid);
        Config::setCurrentSite(m_fixture.site());
        // The app code gets the same session as the test client, so both act as the same user on
        // the server.
        Config::setSessionToken(sid);
        ActorsService::instance().setSource(std::make_shared<RpcActorSource>());
        m_events = std::make_unique<Events>(eventsController());
        // 1001 is the id of the "Events" form that hometest::workspace() makes from base 1000, and
        // new actors of that form may join the lists.
        m_events->setSessionReader([this] { return EventsSession{1, m_wsId, 1001}; });
        EventsList::setEventsForTest(m_events.get());
        hometest::recordAnalytics(&m_analytics);
    }

    void cleanupTestCase()
    {
        // EventsList holds a plain pointer to m_events, so it is cleared before the object is
        // destroyed.
        EventsList::setEventsForTest(nullptr);
        m_events.reset();
        ZelRouter::instance().resetForTest();
        zelNotifier().resetForTest();
        ActorsService::instance().resetForTest();
    }

    void init()
    {
        m_wsId = QStringLiteral("ws-acme");
        resetRecorder();
        m_analytics.clear();
        // Fresh shared actors for each test, read through the actor wrappers.
        ActorsService::instance().resetForTest();
        ActorsService::instance().setSource(std::make_shared<RpcActorSource>());
    }

    void listsLoadPageByPage_data()
    {
        QTest::addColumn<SmartListType>("type");
        QTest::addColumn<int>("held"); // what the demo user holds of the list
        // 0 means that the list is longer than one page, so the test goes on to scroll for a
        // second one.
        QTest::newRow("events") << SmartListType::events << 0;
        // 20 chats and the 2 conversations of the AI console.
        QTest::newRow("chats") << SmartListType::chats << 22;
    }
    void listsLoadPageByPage()
    {
        QFETCH(SmartListType, type);
        QFETCH(int, held);
        QWidget window;
        auto *view =
            new EventsList(hometest::workspace("ws-acme", "Acme Studio", 1000), nullptr, type);
        QVERIFY(hometest::showIn(window, view, {420, 800}));
        // The page size is 30. The 22 chats fit into one page, while the events fill it and leave
        // more to load.
        const int firstPage = held ? held : 30;
        QTRY_COMPARE_WITH_TIMEOUT(view->controller()->count(), firstPage, 15000);
        // With the "All" chip selected the view registers its realtime side with Events, which is
        // how pushed changes reach it.
        QTRY_COMPARE(m_events->actorsController(), view->realtime());

        QList<Json> pages = pageRequests();
        QVERIFY(!pages.isEmpty());
        const Json first = pages.first();
        QCOMPARE(text(first["accId"]), QStringLiteral("ws-acme"));
        QCOMPARE(dump(first["formId"]), QStringLiteral("1001"));
        QCOMPARE(dump(first["offset"]), QStringLiteral("0"));
        QCOMPARE(dump(first["starred"]), QStringLiteral("false"));
        QCOMPARE(dump(first["queryData"]),
                 dump(type == SmartListType::chats ? kChatsAll : kEventsAll));
        QCOMPARE(text(first["orderBy"]), QStringLiteral("updatedAt"));
        QCOMPARE(text(first["orderValue"]), QStringLiteral("DESC"));
        // These keys belong to other chips and must be absent, not merely empty or null.
        QVERIFY(!first.contains("reactionName"));
        QVERIFY(!first.contains("linkedToActorId"));
        for (int i = 0; i < view->controller()->count(); ++i)
            QCOMPARE(view->controller()->at(i)->isChat(), type == SmartListType::chats);

        if (held) {
            // One short page holds the whole list; a later page would start after it.
            QTest::qWait(200);
            QCOMPARE(view->controller()->count(), held);
            // The first request is skipped. If the view asked again, it had to ask from offset 22,
            // after the rows it already holds.
            for (const Json &page : pageRequests().mid(1))
                QCOMPARE(dump(page["offset"]), QString::number(held));
            return;
        }
        // The second page must not be fetched before the user scrolls.
        QCOMPARE(pages.size(), 1);
        // Scrolling to the far end asks for the next page.
        auto *scroll = view->controller()->scrollController();
        QTRY_VERIFY(scroll->maxScrollExtent() > 0);
        scroll->jumpTo(scroll->maxScrollExtent());
        // Two pages of 30. The second request below therefore starts at offset 30 and repeats the
        // query of the first.
        QTRY_COMPARE_WITH_TIMEOUT(view->controller()->count(), 60, 15000);
        pages = pageRequests();
        QCOMPARE(pages.size(), 2);
        QCOMPARE(dump(pages.last()["offset"]), QStringLiteral("30"));
        QCOMPARE(dump(pages.last()["queryData"]), dump(first["queryData"]));
        // Newest first across both pages.
        for (int i = 1; i < view->controller()->count(); ++i)
            QVERIFY(view->controller()->at(i - 1)->updatedAt >=
                    view->controller()->at(i)->updatedAt);
    }

    void chipsChangeTheServerQuery_data()
    {
        QTest::addColumn<SmartListType>("type");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("filterId");
        QTest::addColumn<QString>("expected"); // the keys of the request, as JSON
        // A row names the keys the request must carry. The test also checks that queryData,
        // reactionName and linkedToActorId are missing from the request when they are missing
        // here, so "To Sign" must not send a leftover queryData.
        QTest::newRow("live") << SmartListType::events << "Live"
                              << "live"
                              << R"({"queryData":{"$or":[{"isActiveMeeting":true},)"
                                 R"({"isPersistentMeeting":true}]},"starred":false})";
        QTest::newRow("meetings") << SmartListType::events << "Meetings"
                                  << "meetings"
                                  << R"({"queryData":{"scheduleMeeting":true},"starred":false})";
        QTest::newRow("to sign") << SmartListType::events << "To Sign"
                                 << "to_sign"
                                 << R"({"reactionName":"sign","starred":false})";
        QTest::newRow("to do") << SmartListType::events << "To Do"
                               << "to_do"
                               << R"({"reactionName":"execute","starred":false})";
        QTest::newRow("starred") << SmartListType::events << "Starred"
                                 << "starred"
                                 << R"({"starred":true})";
        QTest::newRow("direct") << SmartListType::chats << "Direct"
                                << "direct"
                                << R"({"queryData":{"chatType":"p2p"},"starred":false})";
        QTest::newRow("groups") << SmartListType::chats << "Groups"
                                << "groups"
                                << R"({"queryData":{"chatType":"group"},"starred":false})";
    }
    void chipsChangeTheServerQuery()
    {
        QFETCH(SmartListType, type);
        QFETCH(QString, chip);
        QFETCH(QString, filterId);
        QFETCH(QString, expected);
        QWidget window;
        auto *view =
            new EventsList(hometest::workspace("ws-acme", "Acme Studio", 1000), nullptr, type);
        QVERIFY(hometest::showIn(window, view, {900, 800}));
        // 16 is a lower bound that suits both lists, as the events load 30 rows at first and the
        // chats 22.
        QTRY_VERIFY_WITH_TIMEOUT(view->controller()->count() >= 16, 15000);
        QTRY_VERIFY(view->streamsLoaded());
        // The first load has to be over before the recorder is reset, or a late request of the
        // "All" list would be counted as the one sent by the chip.
        QTRY_VERIFY(view->controller()->state() != SmartListState::loading);
        resetRecorder();

        HomeFilterPill *p = pill(*view, chip);
        QVERIFY(p);
        QTest::mouseClick(p, Qt::LeftButton);
        QCOMPARE(view->selectedChip().name, chip);
        // Any chip but "All" leaves the realtime stream.
        QCOMPARE(m_events->actorsController(), nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(pageRequests().size(), 1, 15000);
        const Json sent = pageRequests().first();
        const Json want = Json::parse(expected.toStdString());
        // Compares presence and not value, so a filter key sent in addition to the expected ones
        // fails here.
        for (const char *key : {"queryData", "reactionName", "linkedToActorId"})
            QCOMPARE(sent.contains(key), want.contains(key));
        for (auto it = want.begin(); it != want.end(); ++it)
            QCOMPARE(dump(sent[it.key()]), dump(it.value()));
        QCOMPARE(dump(sent["offset"]), QStringLiteral("0"));
        const QString list = type == SmartListType::chats ? "chats" : "events";
        QCOMPARE(hometest::captured(m_analytics, "home_filter_selected"),
                 QStringList{"capture home_filter_selected list=" + list + ",filter=" + filterId});
        QTRY_VERIFY(view->controller()->state() != SmartListState::loading);

        // The selected chip again: nothing is sent, nothing reported.
        QTest::mouseClick(pill(*view, chip), Qt::LeftButton);
        // Nothing is expected to happen, so there is no condition to wait for. The pause gives an
        // unwanted request time to show up.
        QTest::qWait(50);
        QCOMPARE(pageRequests().size(), 1);
        QCOMPARE(hometest::captured(m_analytics, "home_filter_selected").size(), 1);

        // Back to "All": the list follows the realtime stream again.
        QTest::mouseClick(pill(*view, "All"), Qt::LeftButton);
        QCOMPARE(m_events->actorsController(), view->realtime());
        // One request from the chip and one from "All"; the click on the already selected chip
        // added none.
        QTRY_COMPARE_WITH_TIMEOUT(pageRequests().size(), 2, 15000);
        QVERIFY(pageRequests().last().contains("queryData"));
    }

    void streamChipsFilterByStream()
    {
        const QString product = QStringLiteral("ws-acme-stream-product");
        // The star is set before the view exists, so the stream has its chip as soon as the
        // streams are loaded.
        rpc("actor/starred/update",
            {{"accId", "ws-acme"}, {"actorId", product.toStdString()}, {"starred", true}});
        QWidget window;
        auto *view = new EventsList(hometest::workspace("ws-acme", "Acme Studio", 1000), nullptr,
                                    SmartListType::events);
        QVERIFY(hometest::showIn(window, view, {900, 800}));
        QTRY_VERIFY_WITH_TIMEOUT(view->streamsLoaded(), 15000);
        const QList<Json> asked = streamRequests();
        QCOMPARE(asked.size(), 1);
        // 1002 is the "Streams" form, base 1000 + 2.
        QCOMPARE(dump(asked.first()["formId"]), QStringLiteral("1002"));
        QCOMPARE(asked.first()["queryData"]["$or"].size(), 3u);

        // Six fixed chips, the starred stream, then the gear.
        QList<EventChip> chips = view->chips();
        QCOMPARE(chips.size(), 8);
        QCOMPARE(chips[6].streamId.value_or(QString()), product);
        QCOMPARE(chips[6].name, QStringLiteral("Product"));
        QVERIFY(chips[7].manageStreams);
        // All three streams are loaded, although just the starred one has a chip.
        QCOMPARE(view->streams().size(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(view->controller()->count(), 30, 15000);
        // Also drops the starring request made at the start, which keeps the count of stars
        // further down at 2.
        resetRecorder();

        HomeFilterPill *streamPill = pill(*view, "Product");
        QVERIFY(streamPill);
        QTest::mouseClick(streamPill, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(pageRequests().size(), 1, 15000);
        // A stream filters through linkedToActorId alone; the query of the "All" chip must be
        // gone.
        QCOMPARE(text(pageRequests().first()["linkedToActorId"]), product);
        QVERIFY(!pageRequests().first().contains("queryData"));
        QVERIFY(m_analytics.contains("capture home_filter_selected list=events,filter=stream"));

        // The gear opens the streams dialog and keeps the selection.
        HomeFilterPill *gear = view->header()->chipRow()->pills().last();
        QVERIFY(gear->chip().manageStreams);
        QVERIFY(!gear->selected());
        QTest::mouseClick(gear, Qt::LeftButton);
        QVERIFY(
            m_analytics.contains("capture home_filter_selected list=events,filter=manage_streams"));
        auto *dialog = window.findChild<StreamsDialog *>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        // The gear is an action and not a filter, so "Product" is still the selected chip while
        // the dialog is open.
        QCOMPARE(view->selectedChip().streamId.value_or(QString()), product);

        // Un-starring in the dialog removes the chip; starring "Marketing" adds
        // one before the gear; the server keeps the stars.
        const auto rowOf = [dialog](const QString &id) -> StreamRow * {
            for (StreamRow *row : dialog->rows())
                if (row->stream()->id == id)
                    return row;
            return nullptr;
        };
        StreamRow *productRow = rowOf(product);
        QVERIFY(productRow && productRow->starSwitch()->isChecked());
        QTest::mouseClick(productRow->starSwitch(), Qt::LeftButton);
        // Six fixed chips and the gear remain: 8 - 1 = 7. Starring "Marketing" brings the count
        // back to 8, with the new chip at index 6 where "Product" was.
        QTRY_COMPARE_WITH_TIMEOUT(view->chips().size(), 7, 15000);
        StreamRow *marketing = rowOf("ws-acme-stream-marketing");
        QVERIFY(marketing);
        QTest::mouseClick(marketing->starSwitch(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(view->chips().size(), 8, 15000);
        QCOMPARE(view->chips()[6].name, QStringLiteral("Marketing"));
        QVERIFY(view->chips()[7].manageStreams);
        int stars = 0;
        // The comparison adds 1 for a match and 0 otherwise. Expected are the two clicks in the
        // dialog, one that removes a star and one that sets it.
        for (const auto &r : m_fixture.server().faults().recorded())
            stars += r.method == QLatin1String("actor/starred/update");
        QCOMPARE(stars, 2);
        // The un-starred chip was selected: the selection stays until another chip.
        QCOMPARE(view->selectedChip().streamId.value_or(QString()), product);
        dialog->close();
        // Removes the star set above, so that later tests find no starred stream; "Product" has
        // already lost its star in the dialog.
        rpc("actor/starred/update",
            {{"accId", "ws-acme"}, {"actorId", "ws-acme-stream-marketing"}, {"starred", false}});
    }

    void pushedChangesMoveAndAddRows()
    {
        WsApi ws;
        ws.setSslConfiguration(m_fixture.tls());
        // The socket feeds the same controller that m_events was built on, so pushes travel the
        // whole way from the server to the list.
        ws.setEventsController(&eventsController());
        QString realtime = m_fixture.site();
        realtime.replace(0, 5, QStringLiteral("wss"));
        QCoro::waitFor(ws.connect(realtime, m_alice->session()));
        // Waits until the server itself knows the client. A change made before that could be
        // pushed to nobody and the test would wait in vain.
        QTRY_COMPARE_WITH_TIMEOUT(
            m_alice->control(QStringLiteral("/_test/ws/clients")).json["list"].size(), 1u, 10000);

        // An "updateActor" of a listed event changes its row where it stands;
        // a new message on it moves the row to the top.
        {
            QWidget window;
            auto *view = new EventsList(hometest::workspace("ws-acme", "Acme Studio", 1000),
                                        nullptr, SmartListType::events);
            QVERIFY(hometest::showIn(window, view, {420, 800}));
            QTRY_COMPARE_WITH_TIMEOUT(view->controller()->count(), 30, 15000);
            QTRY_COMPARE(m_events->actorsController(), view->realtime());
            // Held as a pointer to the shared actor, so the new title can be read through it once
            // the push has been applied. Row 12 is far enough from the top for a move to be
            // noticed.
            const auto moved = view->controller()->at(12);
            const qint64 updatedAt = moved->updatedAt;
            QVERIFY(moved->id != view->controller()->at(0)->id);
            // Set up before the request, so a change that arrives quickly is not missed.
            QSignalSpy resorted(view->controller(), &SmartListControllerBase::changed);
            const Json answer = rpc("actor/update", {{"accId", "ws-acme"},
                                                     {"actorId", moved->id.toStdString()},
                                                     {"title", "Renamed in place"}});
            // The server's copy is newer; the list keeps its own time.
            QVERIFY(answer.value("updatedAt", qint64(0)) > updatedAt);
            QTRY_COMPARE_WITH_TIMEOUT(moved->title(), QStringLiteral("Renamed in place"), 10000);
            QTRY_VERIFY(!resorted.isEmpty());
            // Same object at the same index: an update alone must not reorder the list, and the
            // next check shows that its sort time is unchanged too.
            QCOMPARE(view->controller()->at(12), moved);
            QCOMPARE(moved->updatedAt, updatedAt);

            // The new comment is an entry with this actor as its root. It is the event that brings
            // the row to the top.
            rpc("reaction/create", {{"accId", "ws-acme"},
                                    {"rootActorId", moved->id.toStdString()},
                                    {"type", "comment"},
                                    {"description", "Moved to the top"}});
            QTRY_COMPARE_WITH_TIMEOUT(view->controller()->at(0)->id, moved->id, 10000);
            QCOMPARE(view->controller()->at(0)->title(), QStringLiteral("Renamed in place"));
            // Still 30, so the row was moved and not added a second time.
            QCOMPARE(view->controller()->count(), 30);
            QTRY_VERIFY(view->list()->rowFor(moved->id));
            // Checks the widgets as well as the data: the top edge of the moved row plus its
            // height must meet the top edge of the second row.
            QCOMPARE(view->list()->rowFor(moved->id)->y(),
                     view->list()->rowFor(view->controller()->at(1)->id)->y() -
                         view->list()->rowFor(moved->id)->height());
        }

        // A chat the user just joined appears at the top of the chats list.
        {
            QWidget window;
            auto *view = new EventsList(hometest::workspace("ws-acme", "Acme Studio", 1000),
                                        nullptr, SmartListType::chats);
            QVERIFY(hometest::showIn(window, view, {420, 800}));
            QTRY_COMPARE_WITH_TIMEOUT(view->controller()->count(), 22, 15000);
            QTRY_COMPARE(m_events->actorsController(), view->realtime());
            // Form 1001 matches the session reader and chatType "group" makes it a chat, the two
            // things needed to join this list besides the workspace and the user's access.
            const Json created = rpc("actor/create", {{"accId", "ws-acme"},
                                                      {"formId", 1001},
                                                      {"title", "Fresh group"},
                                                      {"data", {{"chatType", "group"}}}});
            const QString id = QString::fromStdString(created.value("id", std::string()));
            QVERIFY(!id.isEmpty());
            QVERIFY(!view->realtime()->containsActor(id));
            // The update is what makes the chat appear: an "updateActor" for an actor not yet
            // listed adds it.
            rpc("actor/update", {{"accId", "ws-acme"},
                                 {"actorId", id.toStdString()},
                                 {"title", "Fresh group chat"}});
            QTRY_COMPARE_WITH_TIMEOUT(view->controller()->at(0)->id, id, 10000);
            // The 22 chats held before plus the new one.
            QCOMPARE(view->controller()->count(), 23);
            QCOMPARE(view->controller()->at(0)->title(), QStringLiteral("Fresh group chat"));
        }
        ws.close();
    }

    void switchingWorkspaceReloadsTheList_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<Json>("query");
        QTest::newRow("events") << "events" << kEventsAll;
        QTest::newRow("chats") << "chats" << kChatsAll;
    }
    void switchingWorkspaceReloadsTheList()
    {
        QFETCH(QString, tab);
        QFETCH(Json, query);
        ZelUser alice;
        alice.id = 1;
        // The state is set before HomeScreen is built, so the screen starts with "Acme Studio" and
        // its list is already loaded when the switch comes.
        zelNotifier().setStateForTest(
            ZelState{alice, hometest::workspace("ws-acme", "Acme Studio", 1000)});
        QWidget window;
        auto *home = new HomeScreen(tab);
        QVERIFY(hometest::showIn(window, home, {420, 800}));
        EventsList *list = home->eventsList();
        QVERIFY(list);
        QTRY_VERIFY_WITH_TIMEOUT(list->controller()->count() >= 16, 15000);
        QTRY_VERIFY(list->controller()->state() != SmartListState::loading);
        QCOMPARE(text(pageRequests().last()["accId"]), QStringLiteral("ws-acme"));
        // The next count of 1 must cover the reload alone, so the recorder is emptied after the
        // first list has finished loading.
        resetRecorder();

        // Changed before the notifier announces the new workspace, so the session reader already
        // answers "ws-north" when the screen reacts.
        m_wsId = QStringLiteral("ws-north");
        zelNotifier().setStateForTest(
            ZelState{alice, hometest::workspace("ws-north", "North Lab", 2000)});
        QTRY_COMPARE_WITH_TIMEOUT(pageRequests().size(), 1, 15000);
        const Json sent = pageRequests().first();
        QCOMPARE(text(sent["accId"]), QStringLiteral("ws-north"));
        // The form follows the workspace: base 2000 + 1. The offset starts at 0 again, while the
        // tab keeps its own query.
        QCOMPARE(dump(sent["formId"]), QStringLiteral("2001"));
        QCOMPARE(dump(sent["offset"]), QStringLiteral("0"));
        QCOMPARE(dump(sent["queryData"]), dump(query));
        // Asks the screen for its list again instead of using the pointer from before the switch,
        // which may no longer be the list shown.
        QTRY_VERIFY_WITH_TIMEOUT(home->eventsList()->controller()->count() > 0, 15000);
        // No row of the previous workspace may be left among the new ones.
        for (const auto &actor : home->eventsList()->controller()->items())
            QCOMPARE(actor->accId, QStringLiteral("ws-north"));
        QCOMPARE(home->eventsList()->header()->topBar()->switcher()->name(),
                 QStringLiteral("North Lab"));
        zelNotifier().resetForTest();
    }
};

// The tests show real widgets and click on them, so they need the full application object that
// QTEST_MAIN creates.
QTEST_MAIN(TestE2eHome)
#include "tst_e2e_home.moc"
