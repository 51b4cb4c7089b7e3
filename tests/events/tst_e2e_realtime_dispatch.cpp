// End to end against the dev server over real WSS and a private session bus:
// a message another user writes reaches the signed-in user's socket, updates
// the actor in the home list registered with the events notifier and shows a
// desktop notification (fake notification service); a click puts one tap on
// the stream and opens the chat route's page; after the client's own sign-out
// no further notification appears, though the server still sends the user's
// other sessions the next message.
#include "Zelvaro/app_routes.h"
#include "api/ws/ws_api.h"
#include "core/actor_open/actor_open.h"
#include "core/events/events.h"
#include "core/push/push.h"
#include "core/routing/zel_router.h"
#include "core/services/actors_service.h"
#include "core/storage/app_database.h"
#include "core/storage/storage.h"
#include "core/zelvaro_sdk.h"
#include "dev_server_fixture.h"
#include "providers/zel.h"
#include "providers/zel_open_actor.h"
#include "push/fake_notification_service.h"
#include "screens/home/events_actor_list.h"
#include "utils/logger.h"

#include <QCoro/QCoroTask>
#include <QStackedWidget>
#include <QTest>

using namespace zel;
using zeldev::DevServerFixture;
using zeldev::TestClient;

class TestE2eRealtimeDispatch : public QObject
{
    Q_OBJECT
    DevServerFixture m_fixture;
    std::unique_ptr<TestClient> m_alice;
    std::unique_ptr<FakeNotificationService> m_service;
    QStackedWidget m_host;

    Json clients() { return m_alice->control(QStringLiteral("/_test/ws/clients")).json["list"]; }

    void sendAsAlice(const char *text)
    {
        const auto sent =
            m_alice->rpc(QStringLiteral("reaction/create"), Json{{"accId", "ws-acme"},
                                                                 {"rootActorId", "acme-p2p-1-2"},
                                                                 {"type", "comment"},
                                                                 {"description", text},
                                                                 {"with", {"user"}}});
        QCOMPARE(sent.status, 200);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_fixture.ok(), qPrintable(m_fixture.error()));
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "no private bus");
        initLogger();
        qputenv("ZELVARO_EXTRA_CA", m_fixture.server().caPath().toLocal8Bit());
        ZelvaroSdk::instance().setAppSettingsForTest(
            AppSettings{m_fixture.site(), QStringLiteral("Zelvaro")});
        m_service = std::make_unique<FakeNotificationService>(QDBusConnection::connectToBus(
            QDBusConnection::SessionBus, QStringLiteral("fake-notifications")));
        QVERIFY(m_service->publish());
        m_alice = std::make_unique<TestClient>(m_fixture);
        QVERIFY(!m_alice->signIn(1).isEmpty());
    }

    void messageNotifiesAndTapOpensTheChat()
    {
        // Bruno is signed in with the one-to-one chat with Alice in his list:
        // his stored session opens the workspace, which connects the client's
        // realtime socket.
        TestClient bruno(m_fixture);
        const QString sid = bruno.signIn(2);
        QVERIFY(!sid.isEmpty());
        QCoro::waitFor(Storage::db().upsertSession(m_fixture.site(), sid,
                                                   QDateTime::currentMSecsSinceEpoch()));
        QVERIFY(QCoro::waitFor(zelNotifier().auth(QStringLiteral("ws-acme"), m_fixture.site())));
        QVERIFY(zelNotifier().state().user);
        QCOMPARE(zelNotifier().state().user->id, qint64(2));
        QVERIFY(Zel::realtime().isConnected());
        QTRY_COMPARE_WITH_TIMEOUT(clients().size(), 1u, 10000);
        ZelRouter::instance().resetForTest();
        installAppRoutes();
        ZelRouter::instance().setHost(&m_host);

        auto &actors = ActorsService::instance();
        actors.resetForTest();
        const auto chat = actors.actor(ZelActor::fromJson(
            Json{{"id", "acme-p2p-1-2"}, {"updatedAt", 10}, {"data", {{"chatType", "p2p"}}}},
            Json("ws-acme")));
        ActorListController controller(
            nullptr,
            [](int, int) -> QCoro::Task<QList<std::shared_ptr<ZelActor>>> { co_return {}; },
            [](const std::shared_ptr<ZelActor> &a) { return a->updated(); }, SmartListType::chats);
        controller.addItems({chat});
        EventsActorList list(&controller);

        Events events(eventsController());
        events.setActorsController(&list);
        events.setSessionReader([] { return EventsSession{2, "ws-acme", 1001}; });
        events.setActorOpener([&](Events::OpenRequest r) -> QCoro::Task<> {
            ActorOpenDeps deps;
            deps.currentWorkspaceId = [] { return std::optional<QString>("ws-acme"); };
            deps.resolveWorkspace = [](QString id) -> QCoro::Task<std::optional<QString>> {
                co_return id;
            };
            deps.authWorkspace = [](QString, QString) -> QCoro::Task<bool> { co_return true; };
            deps.startAuth = [](QString) -> QCoro::Task<> { co_return; };
            deps.fetchActor = [](QString, QString id) -> QCoro::Task<std::shared_ptr<ZelActor>> {
                co_return ActorsService::instance().find(id);
            };
            deps.navigate = [](const ActorOpenNavigation &to) { navigateActorOpen(to, "ws-acme"); };
            auto flow = openActorFlow(r.actorId, "/chat", deps, "/event", r.query, r.route, {},
                                      r.source, r.workspaceId);
            co_await std::move(flow);
        });
        int taps = 0;
        int entries = 0;
        auto counter = eventsController().listen([&](const EventMsg &e) {
            taps += e.type == EventMsgType::appPushTap;
            entries += e.type == EventMsgType::createReaction;
        });

        QCoro::waitFor(Push::instance().setupLocalNotifications());

        sendAsAlice("Ping [b]there[/b] <now>");
        QTRY_COMPARE_WITH_TIMEOUT(m_service->calls().size(), 1, 10000);
        const auto &shown = m_service->calls().last();
        QCOMPARE(shown.summary, QStringLiteral("Alice Martin"));
        QCOMPARE(shown.body, QStringLiteral("Ping there &lt;now&gt;"));
        QTRY_VERIFY(chat->lastReaction);
        QCOMPARE(chat->lastReaction->description, QStringLiteral("Ping [b]there[/b] <now>"));

        m_service->click(shown.id);
        QTRY_COMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/chat"));
        QCOMPARE(taps, 1);
        const auto *passed =
            std::any_cast<std::shared_ptr<ZelActor>>(&ZelRouter::instance().stack().last().extra);
        QVERIFY(passed && *passed == chat);

        QCOMPARE(entries, 1);

        // Bruno is also signed in elsewhere: that session's socket shows
        // when the server has sent him a message.
        TestClient elsewhere(m_fixture);
        const QString otherSid = elsewhere.signIn(2);
        QVERIFY(!otherSid.isEmpty());
        EventsController otherStream;
        WsApi other;
        other.setSslConfiguration(m_fixture.tls());
        other.setEventsController(&otherStream);
        int otherEntries = 0;
        auto otherCounter = otherStream.listen(
            [&](const EventMsg &e) { otherEntries += e.type == EventMsgType::createReaction; });
        QString realtime = m_fixture.site();
        realtime.replace(0, 5, QStringLiteral("wss"));
        QCoro::waitFor(other.connect(realtime, otherSid));
        QTRY_COMPARE_WITH_TIMEOUT(clients().size(), 2u, 10000);

        // The client's sign-out closes its socket: the next message reaches
        // the other session and raises nothing here.
        QCoro::waitFor(zelNotifier().logout());
        QVERIFY(!Zel::realtime().isConnected());
        QTRY_COMPARE_WITH_TIMEOUT(clients().size(), 1u, 10000);
        sendAsAlice("After sign-out");
        QTRY_COMPARE_WITH_TIMEOUT(otherEntries, 1, 10000);
        // The frame reached the other socket; one sent to the client's socket
        // would arrive and be shown about as fast. Wait well past that.
        QVERIFY(
            !QTest::qWaitFor([&] { return entries > 1 || m_service->calls().size() > 1; }, 1500));
        QCOMPARE(m_service->calls().size(), 1);
        QCOMPARE(entries, 1);
        QCOMPARE(taps, 1);
        other.close();

        ZelRouter::instance().resetForTest();
        zelNotifier().resetForTest();
        actors.resetForTest();
    }
};

QTEST_MAIN(TestE2eRealtimeDispatch)
#include "tst_e2e_realtime_dispatch.moc"
