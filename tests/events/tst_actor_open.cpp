/*
 * Runs openActorFlow against a made-up session and checks what comes out of it, with no server and
 * no pages. Session hands the flow its dependencies as lambdas that write to a log, a navigation
 * list and a hand-moved clock, and open() waits for the flow and returns its outcome string. The
 * tests then compare that outcome, the order of the logged calls, the navigations and the last
 * analytics line. Analytics is a process-wide singleton, so it is set up once with a fake client
 * and its captured lines are cleared before each test.
 */
#include "api/api_failure.h"
#include "core/actor_open/actor_open.h"
#include "core/analytics/zel_analytics.h"
#include "utils/logger.h"
#include "zelvaro_sdk/analytics/fake_analytics_client.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <stdexcept>

using namespace zel;
using Query = QMap<QString, QString>;

namespace {

// A session with stored workspaces, recording what the opening asks of it.
struct Session
{
    QString current = "w1";
    QStringList stored{"w1", "w2-long"};
    // Appended to the stored workspaces by startAuth, so that an id which could not be resolved
    // before the sign-in can be resolved after it.
    QStringList storedBySignIn;
    bool authSucceeds = true;
    // Runs inside fetchActor and has to throw to make the fetch fail; if it returns normally, the
    // fetch goes on and yields an actor.
    std::function<void()> fetchFails;
    QString chatType;
    QStringList log;
    QList<ActorOpenNavigation> navigations;
    // The clock the flow reads, in milliseconds. Only fetchActor moves it, which makes reported
    // durations exact.
    qint64 now = 1000;

    ActorOpenDeps deps()
    {
        // The lambdas capture this, so the Session must outlive the flow that uses them. open()
        // keeps to that by waiting for the task to end.
        ActorOpenDeps d;
        d.currentWorkspaceId = [this] { return std::optional<QString>(current); };
        d.resolveWorkspace = [this](QString id) -> QCoro::Task<std::optional<QString>> {
            // Exact matches are tried over the whole list before prefixes, so a full id is not
            // taken by an earlier entry that merely starts with it. With the default list, "w2"
            // matches nothing here and is found as "w2-long" by the second loop.
            for (const QString &w : stored) {
                if (w == id)
                    co_return w;
            }
            for (const QString &w : stored) {
                // Every string starts with the empty string, so without this check an empty id
                // would resolve to the first stored workspace.
                if (!id.isEmpty() && w.startsWith(id))
                    co_return w;
            }
            co_return std::nullopt;
        };
        d.authWorkspace = [this](QString id, QString site) -> QCoro::Task<bool> {
            log.append("auth " + id + ' ' + site);
            // The attempt is logged either way, but the current workspace changes only when it
            // succeeds.
            if (authSucceeds)
                current = id;
            co_return authSucceeds;
        };
        d.startAuth = [this](QString site) -> QCoro::Task<> {
            log.append("sign in " + site);
            stored.append(storedBySignIn);
            co_return;
        };
        d.fetchActor = [this](QString ws, QString id) -> QCoro::Task<std::shared_ptr<ZelActor>> {
            log.append("fetch " + ws + ' ' + id);
            // The time passes before the fetch can fail, so failed openings have a duration of 25
            // ms too.
            now += 25;
            if (fetchFails)
                fetchFails();
            Json model{{"id", id.toStdString()}, {"accId", ws.toStdString()}};
            // With no chat type set, the model has no data at all; this is how the tests describe
            // an event rather than a chat.
            if (!chatType.isEmpty())
                model["data"] = Json{{"chatType", chatType.toStdString()}};
            co_return ZelActor::fromJson(model);
        };
        d.navigate = [this](const ActorOpenNavigation &to) { navigations.append(to); };
        d.nowMs = [this] { return now; };
        return d;
    }

    QString open(const QString &actorId, const QString &route, const QString &workspace,
                 const Query &query = {})
    {
        auto task = openActorFlow(actorId, "/chat", deps(), "/event", query, route,
                                  "https://site.example:8443", "push", workspace);
        // Runs the event loop until the coroutine has finished, so the log and the navigations are
        // complete when the caller looks at them.
        return QCoro::waitFor(std::move(task));
    }
};

} // namespace

class TestActorOpen : public QObject
{
    Q_OBJECT
    QStringList m_analytics;

    QString lastEvent() const { return m_analytics.isEmpty() ? QString() : m_analytics.last(); }

private Q_SLOTS:
    void initTestCase()
    {
        initLogger();
        ZelAnalytics::instance().resetForTest();
        // The client is given a pointer to m_analytics, so what it captures is what lastEvent()
        // reads.
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_analytics));
        AnalyticsConfig config;
        config.projectKey = "k";
        ZelAnalytics::instance().setConfig(config);
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
    }
    void init() { m_analytics.clear(); }
    void cleanupTestCase() { ZelAnalytics::instance().resetForTest(); }

    void navigation_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("chatType");
        QTest::addColumn<int>("nav");
        QTest::addColumn<QString>("kind");
        QTest::newRow("p2p through chat") << "/chat"
                                          << "p2p" << int(ActorOpenNav::chat) << "chat";
        QTest::newRow("group through chat") << "/chat"
                                            << "group" << int(ActorOpenNav::chat) << "chat";
        // The route and the actor's type are judged separately: an actor without a chat type asked
        // for through the chat route lands on the event's chat tab, while analytics still reports
        // the route as chat.
        QTest::newRow("event through chat") << "/chat"
                                            << "" << int(ActorOpenNav::eventChatTab) << "chat";
        QTest::newRow("event") << "/event"
                               << "" << int(ActorOpenNav::event) << "event";
        QTest::newRow("chat through event") << "/event"
                                            << "p2p" << int(ActorOpenNav::event) << "event";
    }
    void navigation()
    {
        QFETCH(QString, route);
        QFETCH(QString, chatType);
        QFETCH(int, nav);
        QFETCH(QString, kind);
        Session s;
        s.chatType = chatType;
        const Query query{{"tab", "files"}};
        QCOMPARE(s.open("a1", route, "w1", query), QStringLiteral("opened"));
        QCOMPARE(s.log, QStringList{"fetch w1 a1"});
        QCOMPARE(s.navigations.size(), 1);
        QCOMPARE(int(s.navigations[0].nav), nav);
        QVERIFY(s.navigations[0].actor);
        QCOMPARE(s.navigations[0].actor->id, QStringLiteral("a1"));
        // The query reaches the page only when the target is the event page; both chat targets get
        // an empty one.
        QCOMPARE(s.navigations[0].query, nav == int(ActorOpenNav::event) ? query : Query{});
        // The 25 ms are the single step of the fake clock, from 1000 to 1025, which falls in the
        // 0-200 bucket.
        QCOMPARE(lastEvent(),
                 "capture actor_open source=push,route=" + kind +
                     ",result=opened,duration_ms=25,duration_bucket=0-200,ws_switched=no");
    }

    void workspaces()
    {
        // No workspace given: the current one.
        Session s;
        QCOMPARE(s.open("a1", "/event", ""), QStringLiteral("opened"));
        QCOMPARE(s.log, QStringList{"fetch w1 a1"});

        // Another stored workspace, named by a prefix: restored first.
        Session other;
        QCOMPARE(other.open("a1", "/event", "w2"), QStringLiteral("opened"));
        QCOMPARE(other.log,
                 (QStringList{"auth w2-long https://site.example:8443", "fetch w2-long a1"}));
        QVERIFY(lastEvent().contains("ws_switched=yes"));

        // Not restorable: a sign-in on the link's site, which stores the workspace.
        Session fresh;
        fresh.authSucceeds = false;
        fresh.storedBySignIn = {"w3-full"};
        // "w3" matches no stored id, so the restore is tried with the id as given and fails. The
        // sign-in then stores "w3-full", which "w3" matches by prefix, and the fetch uses the full
        // id.
        QCOMPARE(fresh.open("a1", "/chat", "w3"), QStringLiteral("opened"));
        QCOMPARE(fresh.log, (QStringList{"auth w3 https://site.example:8443",
                                         "sign in https://site.example:8443", "fetch w3-full a1"}));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("nav");
        QTest::addColumn<QString>("reason");
        QTest::newRow("access denied")
            << "accessDenied"
            << "access_denied" << int(ActorOpenNav::accessDenied) << "accessDenied";
        QTest::newRow("not found") << "notFound"
                                   << "not_found" << int(ActorOpenNav::notFound) << "notFound";
        // A nav of -1 means that no navigation is expected: only a denied or missing actor has a
        // page of its own, other failures just return "failed".
        QTest::newRow("other refusal") << "quotaExceeded"
                                       << "failed" << -1 << "quotaExceeded";
        QTest::newRow("client error") << ""
                                      << "failed" << -1 << "client";
    }
    void failures()
    {
        QFETCH(QString, error);
        QFETCH(QString, result);
        QFETCH(int, nav);
        QFETCH(QString, reason);
        Session s;
        s.fetchFails = [error] {
            // The row without an error code throws something other than an RpcException, which the
            // flow has to report with the reason "client".
            if (error.isEmpty())
                throw std::runtime_error("bug");
            throw RpcException(error, "refused");
        };
        // Opening with "w2" switches from "w1" to "w2-long" before the fetch fails, so the
        // workspace checked below differs from the one the session started in.
        QCOMPARE(s.open("a1", "/event", "w2"), result);
        if (nav < 0) {
            QVERIFY(s.navigations.isEmpty());
        } else {
            QCOMPARE(s.navigations.size(), 1);
            QCOMPARE(int(s.navigations[0].nav), nav);
            QCOMPARE(s.navigations[0].actorId, QStringLiteral("a1"));
            // The workspace in use when it failed.
            QCOMPARE(s.navigations[0].accId, nav == int(ActorOpenNav::accessDenied)
                                                 ? QStringLiteral("w2-long")
                                                 : QString());
        }
        QVERIFY2(lastEvent().contains("result=" + result + ",reason=" + reason + ","),
                 qPrintable(lastEvent()));
    }

    void noTarget()
    {
        Session s;
        QCOMPARE(s.open("", "/chat", "w1"), QStringLiteral("no_target"));
        // The missing id is noticed before any dependency that logs is called: no restore, no
        // sign-in, no fetch.
        QVERIFY(s.log.isEmpty());
        QVERIFY(lastEvent().contains("route=chat,result=no_target,reason=no_actor_id"));
        QCOMPARE(s.open("a1", "/meeting", "w1"), QStringLiteral("no_target"));
        QVERIFY(s.navigations.isEmpty());
        // A route that is neither of the two known ones is reported as event, with the reason
        // telling it apart from a real event opening.
        QVERIFY(lastEvent().contains("route=event,result=no_target,reason=unknown_route"));
    }
};

QTEST_GUILESS_MAIN(TestActorOpen)
#include "tst_actor_open.moc"
