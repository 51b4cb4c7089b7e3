// The realtime socket against the dev server over real WSS: the handshake the
// server checks, frames to events in order, drops and reconnects with back-off
// on a driven clock, close, refused handshakes and connect failures.
#include "api/config.h"
#include "api/ws/event_stream.h"
#include "api/ws/ws_api.h"
#include "core/analytics/zel_analytics.h"
#include "core/storage/storage.h"
#include "dev_server_fixture.h"
#include "fake_analytics_client.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "utils/platform.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace zel;
using zeldev::DevServerFixture;
using zeldev::HttpResult;
using zeldev::TestClient;

namespace {
// Drives a real client socket against a dev server that runs inside the test, and checks what
// reaches the server, the event stream, the log and the analytics. A test builds a client wired to
// a hand-moved clock and a settable random value, connects it, then pushes frames, drops the
// socket or refuses handshakes through control requests sent by a second HTTP client. Back-off and
// time-outs pass only when the clock is advanced, while network traffic takes real time and is
// polled for. Captured analytics, log lines and uncaught sources collect in members that are
// emptied before each test, except one log kept for the secrets check at the end.
QString tokenOf(const QString &sid)
{
    const auto j = Json::parse(QByteArray::fromBase64(sid.toLatin1()).toStdString());
    return QString::fromStdString(j["token"].get<std::string>());
}
} // namespace

// The connection tests follow one pattern: build a client, connect, provoke something, then close,
// so that no timer stays on the shared clock and no socket on the server.
class TstWsApi : public QObject
{
    Q_OBJECT
private:
    // The client gets pointers to the clock and the stream, both members of this object, so they
    // outlive a client held in a test's local variable.
    std::unique_ptr<WsApi> makeWs()
    {
        auto ws = std::make_unique<WsApi>();
        ws->setClock(&m_clock);
        // The lambda reads m_random when it is called, so a test can change the draw after
        // connecting and still steer the next back-off.
        ws->setRandom([this] { return m_random; });
        ws->setSslConfiguration(m_fixture.tls());
        ws->setEventsController(&m_stream);
        // Fixed values replace the default query, so most tests need no stored device id. The
        // version holds a plus sign on purpose: it has to survive the query encoding.
        ws->setBuildQuery([](QString userId) -> QCoro::Task<WsApi::Query> {
            co_return WsApi::Query{{QStringLiteral("userId"), userId},
                                   {QStringLiteral("deviceId"), QStringLiteral("dev-ws")},
                                   {QStringLiteral("platform"), platformWord()},
                                   {QStringLiteral("version"), QStringLiteral("1.0+5")}};
        });
        return ws;
    }

    // Runs the event loop until the attempt has ended, well or badly. A failed attempt does not
    // throw here, so callers check isConnected() afterwards.
    void connectNow(WsApi &ws, const QString &realtime, const QString &sid)
    {
        QCoro::waitFor(ws.connect(realtime, sid));
    }

    // Asks the server anew on each call, so it can be polled with QTRY_COMPARE. The list is copied
    // out of the temporary reply.
    Json clients() { return m_alice->control(QStringLiteral("/_test/ws/clients")).json["list"]; }

    // Keeps only the socket's analytics lines and cuts the prefix: "capture realtime_socket
    // state=connected,attempts=0" becomes "state=connected,attempts=0". Other captures are
    // skipped, so tests can compare the number of reports exactly.
    QStringList socketReports() const
    {
        QStringList out;
        for (const QString &line : m_analytics) {
            if (line.startsWith(QLatin1String("capture realtime_socket")))
                out << line.mid(int(qstrlen("capture realtime_socket ")));
        }
        return out;
    }

    // Searches the lines logged since init() emptied m_log, so a match cannot come from an earlier
    // test.
    bool logHas(const QString &part) const
    {
        for (const QString &line : m_log) {
            if (line.contains(part))
                return true;
        }
        return false;
    }

    // Time left until the earliest timer, on the driven clock. It is a difference because the
    // clock keeps running on from test to test. Use it only while a timer is pending.
    qint64 pendingDelay() const { return m_clock.nextDue() - m_clock.monotonicMs(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_fixture.ok(), qPrintable(m_fixture.error()));
        initLogger();
        // Every record goes to two lists: m_log is emptied for each test, while m_allLog grows
        // over the whole run and also carries the error text, so the secrets check covers both.
        m_listener = Logger::addListener([this](const LogRecord &r) {
            m_log << formatLogLine(r);
            m_allLog << formatLogLine(r) + r.error;
        });
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_analytics));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
        m_alice = std::make_unique<TestClient>(m_fixture);
        m_sid = m_alice->signIn(1);
        QVERIFY(!m_sid.isEmpty());
        m_realtime = m_fixture.site();
        m_realtime.replace(0, 5, QStringLiteral("wss"));
        // Only the source name is kept; the tests compare these names to see which part of the
        // client reported an exception.
        setUncaughtHandler(
            [this](const std::exception_ptr &, const QString &source) { m_uncaught << source; });
    }

    // Runs before each test. Server state, captured lines and the random draw start afresh, but
    // m_clock does not, so a timer left over from one test would be counted by the next.
    void init()
    {
        QCOMPARE(m_alice->control(QStringLiteral("/_test/reset")).status, 200);
        m_analytics.clear();
        m_log.clear();
        m_uncaught.clear();
        m_random = 0.5;
        ZelAnalytics::instance().resetForTest();
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_analytics));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
        // A second clear removes whatever the new analytics client captured while it was starting,
        // so that reports[0] is the test's own first report.
        m_analytics.clear();
    }

    // A closed socket leaves the server's list a little later. Waiting for that here keeps it out
    // of the next test's client count.
    void cleanup() { QTRY_COMPARE(clients().size(), 0u); }

    void handshakeCarriesTheQueryInOrderAndTheSubProtocol()
    {
        // The default query reads the stored device id, so Qt's test locations are switched on
        // first to keep away from the user's own data.
        QStandardPaths::setTestModeEnabled(true);
        auto ws = makeWs();
        ws->setBuildQuery([](QString userId) { return WsApi::defaultQuery(std::move(userId)); });
        connectNow(*ws, m_realtime, m_sid);
        QVERIFY(ws->isConnected());
        // The server accepted "userId|token" sent as the raw header and matched it to the query.
        const Json list = clients();
        QCOMPARE(list.size(), 1u);
        QCOMPARE(list[0]["userId"], 1);
        const HttpResult recorded = m_alice->control(QStringLiteral("/_test/requests"));
        Json handshake;
        // The server records other requests too, such as the sign-in or control calls, so the
        // handshake is picked out by its method and path.
        for (const Json &r : recorded.json["list"]) {
            if (r["method"] == "GET /ws")
                handshake = r;
        }
        QStringList keys;
        for (const auto &[key, value] : handshake["params"].items())
            keys << QString::fromStdString(key);
        // The order matters as well as the names. This relies on Json keeping the order of
        // insertion: a sorting map would put deviceId before userId.
        QCOMPARE(keys, (QStringList{"userId", "deviceId", "platform", "version"}));
        QCOMPARE(handshake["params"]["userId"], "1");
        // Read back from storage after connecting, so the test compares the sent id with the one
        // the client really stored.
        const QString deviceId = QCoro::waitFor(Storage::deviceIdGet());
        QCOMPARE(QString::fromStdString(handshake["params"]["deviceId"].get<std::string>()),
                 deviceId);
        QCOMPARE(QString::fromStdString(handshake["params"]["platform"].get<std::string>()),
                 platformWord());
        const QString version = QCoro::waitFor(Config::getAppVersion());
        QCOMPARE(QString::fromStdString(handshake["params"]["version"].get<std::string>()),
                 version);
        QVERIFY(logHas(QStringLiteral("[wss connected] wss://")));
        // A first connection without any failure makes exactly one report, with zero attempts and
        // no downtime fields.
        QCOMPARE(socketReports(), (QStringList{"state=connected,attempts=0"}));
        ws->close();
    }

    // A bare plus in a query is commonly decoded as a space, which would turn "1.0+5" into "1.0
    // 5". The server's own view of the version shows that the client escaped it.
    void plusInAQueryValueArrivesIntact()
    {
        auto ws = makeWs();
        connectNow(*ws, m_realtime, m_sid);
        QVERIFY(ws->isConnected());
        QTRY_COMPARE(clients().size(), 1u);
        const Json listed = clients();
        QVERIFY2(listed[0]["version"] == "1.0+5", listed.dump().c_str());
        ws->close();
    }

    void framesBecomeEventsInOrder()
    {
        auto ws = makeWs();
        connectNow(*ws, m_realtime, m_sid);
        QVERIFY(ws->isConnected());
        QList<EventMsg> events;
        // The callback holds events by reference; events is declared before sub and is therefore
        // destroyed after it.
        auto sub = m_stream.listen([&](const EventMsg &e) { events.append(e); });
        // Three shapes: a known type, a type the client does not know, and a known type with a
        // notification and its settings. The value 7.0 shows later that a number keeps its decimal
        // form in the payload.
        const Json frames[] = {
            Json{{"type", "updateActor"}, {"payload", {{"model", {{"id", "a-1"}}}}}},
            Json{{"type", "brandNewThing"}, {"payload", {{"x", 7.0}}}},
            Json{{"type", "createReaction"},
                 {"payload", {{"model", {{"id", "r-1"}}}}},
                 {"notification", {{"title", "Ann"}, {"body", "Hi"}}},
                 {"notifySettings", {{"mobPush", true}}}},
        };
        for (const Json &frame : frames) {
            QCOMPARE(m_alice->control(QStringLiteral("/_test/ws/push"), Json{{"frame", frame}})
                         .json["sent"],
                     1);
        }
        // Frames that are not JSON, or not an event, are reported and dropped.
        for (const char *raw : {"{not json", "[1, 2]", R"({"type": "updateActor", "payload": 5})"})
            m_alice->control(QStringLiteral("/_test/ws/push"), Json{{"raw", raw}});
        // A good frame goes last as a marker. Frames arrive in order, so once it is there the
        // three bad ones have been handled, and a total of four events proves they produced none.
        m_alice->control(QStringLiteral("/_test/ws/push"),
                         Json{{"frame", {{"type", "deleteEdge"}, {"payload", {{"n", 4}}}}}});
        QTRY_COMPARE(events.size(), 4);
        QCOMPARE(events[0].type, EventMsgType::updateActor);
        QCOMPARE(events[0].payload["model"]["id"], "a-1");
        // An unknown type still reaches listeners, as undefined and with its payload intact. The
        // log line checked below names the type that was ignored.
        QCOMPARE(events[1].type, EventMsgType::undefined);
        QCOMPARE(QString::fromStdString(events[1].payload.dump()), QStringLiteral(R"({"x":7.0})"));
        QCOMPARE(events[2].type, EventMsgType::createReaction);
        QCOMPARE(events[2].notification->title, QStringLiteral("Ann"));
        QVERIFY(events[2].notifySettings->mobPush);
        QCOMPARE(events[3].type, EventMsgType::deleteEdge);
        QCOMPARE(m_uncaught, (QStringList{"wss_frame", "wss_frame", "wss_frame"}));
        // Bad frames must not cost the connection: the client still counts as connected and the
        // server still lists one socket.
        QVERIFY(ws->isConnected());
        QCOMPARE(clients().size(), 1u);
        QVERIFY(logHas(QStringLiteral("[wss brandNewThing] ignore")));
        QVERIFY(logHas(QStringLiteral("[wss frame dropped]")));
        ws->close();
    }

    void deeplyNestedFrameIsDropped()
    {
        auto ws = makeWs();
        connectNow(*ws, m_realtime, m_sid);
        QVERIFY(ws->isConnected());
        QList<EventMsg> events;
        auto sub = m_stream.listen([&](const EventMsg &e) { events.append(e); });
        // 100,000 nested lists in the payload, about 200 kB: copying them into
        // the event would overflow the stack.
        const std::string deep = R"({"type":"updateActor","payload":{"model":)" +
                                 std::string(100000, '[') + std::string(100000, ']') + "}}";
        QCOMPARE(
            m_alice->control(QStringLiteral("/_test/ws/push"), Json{{"raw", deep}}).json["sent"],
            1);
        // The marker frame again: its arrival as the only event shows that the deep frame was
        // dropped and that reading went on after it.
        m_alice->control(QStringLiteral("/_test/ws/push"),
                         Json{{"frame", {{"type", "deleteEdge"}, {"payload", {{"n", 4}}}}}});
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(events[0].type, EventMsgType::deleteEdge);
        QCOMPARE(m_uncaught, QStringList{"wss_frame"});
        QVERIFY(logHas(QStringLiteral("[wss frame dropped]")));
        QVERIFY(ws->isConnected());
        QCOMPARE(clients().size(), 1u);
        ws->close();
    }

    // A message larger than the client reads is never gathered: the socket
    // closes as "message too big", the client connects again after its
    // back-off, and later frames arrive as before.
    void oversizedMessageIsRefusedAndTheClientGoesOn()
    {
        auto ws = makeWs();
        connectNow(*ws, m_realtime, m_sid);
        QVERIFY(ws->isConnected());
        m_random = 0.0;
        QList<EventMsg> events;
        auto sub = m_stream.listen([&](const EventMsg &e) { events.append(e); });
        const Json big{{"type", "updateActor"}, {"payload", {{"model", {{"id", "big"}}}}}};
        // Padding takes the message one byte past the limit, the smallest size that has to be
        // refused.
        QCOMPARE(m_alice
                     ->control(QStringLiteral("/_test/ws/push"),
                               Json{{"frame", big}, {"padTo", WsApi::kMaxMessageBytes + 1}})
                     .json["sent"],
                 1);
        // The big message has to cross a real TLS connection first, so the waits in this test
        // allow 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!ws->isConnected(), 20000);
        QVERIFY(events.isEmpty());
        QCOMPARE(m_clock.pendingTimers(), 1);
        // The retry waits on the driven clock and would never start by itself. Advancing by
        // exactly the remaining delay fires it.
        m_clock.advance(pendingDelay());
        QTRY_VERIFY_WITH_TIMEOUT(ws->isConnected(), 20000);
        QTRY_COMPARE(clients().size(), 1u);
        const Json next{{"type", "deleteEdge"}, {"payload", {{"n", 4}}}};
        QCOMPARE(
            m_alice->control(QStringLiteral("/_test/ws/push"), Json{{"frame", next}}).json["sent"],
            1);
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), 1, 20000);
        QCOMPARE(events[0].type, EventMsgType::deleteEdge);
        QVERIFY(ws->isConnected());
        ws->close();
    }

    void reconnectsAfterADropWithBackoff()
    {
        auto ws = makeWs();
        connectNow(*ws, m_realtime, m_sid);
        QVERIFY(ws->isConnected());
        // A draw of 0.0 gives the shortest wait. It is set after connecting because the draw is
        // taken when the retry is planned.
        m_random = 0.0;
        QSignalSpy changed(ws.get(), &WsApi::connectedChanged);
        QCOMPARE(m_alice->control(QStringLiteral("/_test/ws/drop")).json["dropped"], 1);
        QTRY_VERIFY(!ws->isConnected());
        QCOMPARE(m_clock.pendingTimers(), 1);
        // The first base wait is 30 ms and the lowest factor 0.75, giving 22.5, cut to 22.
        QCOMPARE(pendingDelay(), 22);
        QVERIFY(logHas(QStringLiteral("[wss reconnect] Attempt 1/5000 in 22ms")));
        m_clock.advance(21);
        QVERIFY(!ws->isConnected());
        m_clock.advance(1);
        QTRY_VERIFY(ws->isConnected());
        // A successful reconnect sets the counter back, so the next drop starts again from the
        // shortest wait.
        QCOMPARE(ws->attempt(), 0);
        QCOMPARE(clients().size(), 1u);
        const QStringList reports = socketReports();
        QCOMPARE(reports.size(), 3);
        // Downtime is measured on the driven clock: 0 when the loss is noticed, 22 after the two
        // advances of 21 and 1. The real time the handshake takes does not count.
        QVERIFY(reports[1].startsWith(QLatin1String("state=lost,attempts=1,down_ms=0")));
        QVERIFY(reports[2].startsWith(QLatin1String("state=restored,attempts=1,down_ms=22")));
        ws->close();
    }

    void backoffGrowsOverFailedAttempts()
    {
        // Seven refused handshakes in a row, then the server lets the socket in.
        QCOMPARE(
            m_alice
                ->control(QStringLiteral("/_test/ws/refuse"), Json{{"status", 401}, {"times", 8}})
                .status,
            200);
        auto ws = makeWs();
        // Just below 1, so each wait lands at the top of its range.
        m_random = 0.999999;
        connectNow(*ws, m_realtime, m_sid);
        QVERIFY(!ws->isConnected());
        // The base doubles from 30 ms and stops at 1920, and the draw multiplies it by almost
        // 1.25. So 30 gives 37.49, cut to 37; 60 gives 74; and 1920 gives 2399, which repeats
        // because the base no longer grows.
        const qint64 highs[] = {37, 74, 149, 299, 599, 1199, 2399, 2399};
        for (int n = 0; n < 8; ++n) {
            // The failed attempt has ended when its reconnect is announced.
            QTRY_VERIFY(logHas(QStringLiteral("[wss reconnect] Attempt %1/5000 in ").arg(n + 1)));
            QVERIFY(logHas(QStringLiteral("[wss reconnect] Attempt %1/5000 in %2ms")
                               .arg(n + 1)
                               .arg(highs[n])));
            QCOMPARE(m_clock.pendingTimers(), 1);
            QCOMPARE(pendingDelay(), highs[n]);
            m_clock.advance(highs[n]);
        }
        QTRY_VERIFY(ws->isConnected());
        const QStringList reports = socketReports();
        // Only the first failure of an outage is reported. The seven that follow show up in the
        // log alone, which is why two reports are expected in total.
        QCOMPARE(reports.first(), QStringLiteral("state=connect_failed,attempts=1,down_ms=0,"
                                                 "down_bucket=0-200,reason=auth"));
        // The first success of this client ends the outage: eight failures, the summed back-off.
        QVERIFY2(
            reports.last().startsWith(QLatin1String("state=connected,attempts=8,down_ms=7155,")),
            qPrintable(reports.join(u'\n')));
        QCOMPARE(reports.size(), 2);
        ws->close();
    }

    void refusedHandshakeIsAuth_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("401") << 401;
        QTest::newRow("403") << 403;
    }
    // Both statuses must be classed as auth and still be retried. Only one handshake is refused,
    // so the retry after the back-off succeeds.
    void refusedHandshakeIsAuth()
    {
        QFETCH(int, status);
        m_alice->control(QStringLiteral("/_test/ws/refuse"),
                         Json{{"status", status}, {"times", 1}});
        auto ws = makeWs();
        connectNow(*ws, m_realtime, m_sid);
        QVERIFY(!ws->isConnected());
        QVERIFY(socketReports().first().endsWith(QLatin1String("reason=auth")));
        QVERIFY(logHas(QStringLiteral("[wss connection error] ")));
        m_clock.advance(pendingDelay());
        QTRY_VERIFY(ws->isConnected());
        ws->close();
    }

    void connectFailuresAreClassified_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("sid");
        QTest::addColumn<QString>("reason");
        QTest::newRow("closed port") << "closed"
                                     << "good"
                                     << "network";
        // This session cannot be decoded into a user id and token, so the failure comes from the
        // client itself and counts as "other", not as a network fault.
        QTest::newRow("undecodable session") << "server"
                                             << "not-a-session"
                                             << "other";
        QTest::newRow("plain ws") << "ws"
                                  << "good"
                                  << "other";
    }
    void connectFailuresAreClassified()
    {
        QFETCH(QString, target);
        QFETCH(QString, sid);
        QFETCH(QString, reason);
        QString address = m_realtime;
        if (target == QLatin1String("closed")) {
            // Listening for a moment yields a free port. The probe is destroyed at the end of this
            // block, so nothing listens there when the client connects.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            address = QStringLiteral("wss://127.0.0.1:%1").arg(probe.serverPort());
        } else if (target == QLatin1String("ws")) {
            address.replace(0, 3, QStringLiteral("ws"));
        }
        auto ws = makeWs();
        connectNow(*ws, address, sid == QLatin1String("good") ? m_sid : sid);
        QVERIFY(!ws->isConnected());
        QCOMPARE(socketReports().size(), 1);
        QVERIFY2(socketReports().first().endsWith(QLatin1String("reason=") + reason),
                 qPrintable(socketReports().first()));
        // Whatever the reason, a failed attempt plans one retry, even for a session that cannot be
        // decoded. Closing then has to cancel it.
        QCOMPARE(m_clock.pendingTimers(), 1);
        ws->close();
        QCOMPARE(m_clock.pendingTimers(), 0);
    }

    void stalledConnectTimesOut()
    {
        // A host that accepts the connection and then says nothing.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // Accepted sockets are only held, never read or answered, so the TLS handshake cannot
        // complete. They belong to the server object, which deletes them.
        QList<QTcpSocket *> held;
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *s = silent.nextPendingConnection())
                held << s;
        });
        auto ws = makeWs();
        // The task is kept rather than awaited: it can end only when the clock moves, and the test
        // has to move it. The coroutine already runs up to its first wait.
        auto task =
            ws->connect(QStringLiteral("wss://127.0.0.1:%1").arg(silent.serverPort()), m_sid);
        QTRY_COMPARE(held.size(), 1);
        QVERIFY(!ws->isConnected());
        QVERIFY(socketReports().isEmpty());
        // One millisecond before the bound nothing may be reported; the next one ends the attempt,
        // and its report is there at once, without polling.
        m_clock.advance(WsApi::kConnectTimeoutMs - 1);
        QVERIFY(socketReports().isEmpty());
        m_clock.advance(1);
        QCOMPARE(socketReports().size(), 1);
        QVERIFY(socketReports().first().endsWith(QLatin1String("reason=timeout")));
        QCoro::waitFor(std::move(task));
        QCOMPARE(m_clock.pendingTimers(), 1); // the reconnect
        ws->close();
    }

    void closeStopsReconnects()
    {
        auto ws = makeWs();
        connectNow(*ws, m_realtime, m_sid);
        QVERIFY(ws->isConnected());
        m_alice->control(QStringLiteral("/_test/ws/drop"));
        QTRY_COMPARE(m_clock.pendingTimers(), 1);
        ws->close();
        QCOMPARE(m_clock.pendingTimers(), 0);
        // Far beyond the longest back-off of 2400 ms, so any surviving retry would have fired.
        m_clock.advance(60000);
        QVERIFY(!ws->isConnected());
        QCOMPARE(clients().size(), 0u);

        // Closing a live connection closes it on the server too and schedules nothing.
        connectNow(*ws, m_realtime, m_sid);
        QVERIFY(ws->isConnected());
        QCOMPARE(clients().size(), 1u);
        ws->close();
        QTRY_COMPARE(clients().size(), 0u);
        QCOMPARE(m_clock.pendingTimers(), 0);
    }

    void attemptOvertakenByACloseIsDropped()
    {
        auto ws = makeWs();
        // Acts as a gate: the query is not ready until finish() is called, which holds the attempt
        // at a point before its socket opens.
        auto release = std::make_shared<QPromise<void>>();
        release->start();
        // The parameter is taken by value and so lives in the coroutine frame across the wait. The
        // captured promise lives in the lambda object, and is read only before the co_await.
        ws->setBuildQuery([release](QString userId) -> QCoro::Task<WsApi::Query> {
            QFuture<void> ready = release->future();
            co_await ready;
            co_return WsApi::Query{{QStringLiteral("userId"), userId},
                                   {QStringLiteral("deviceId"), QStringLiteral("d")},
                                   {QStringLiteral("platform"), QStringLiteral("windows")},
                                   {QStringLiteral("version"), QStringLiteral("1")}};
        });
        auto task = ws->connect(m_realtime, m_sid);
        // The order is the test: the attempt starts, close() overtakes it, and only then does the
        // query arrive. The resumed attempt has to notice and stop.
        ws->close();
        release->finish();
        QCoro::waitFor(std::move(task));
        // One turn of the event loop lets anything the attempt may have queued run before the
        // checks.
        QTest::qWait(0);
        QVERIFY(!ws->isConnected());
        QCOMPARE(m_clock.pendingTimers(), 0);
        const HttpResult recorded = m_alice->control(QStringLiteral("/_test/requests"));
        // Being disconnected is not enough: the overtaken attempt must not have sent a handshake
        // at all.
        for (const Json &r : recorded.json["list"])
            QVERIFY(r["method"] != "GET /ws");
    }

    void attemptOvertakenByANewerConnectIsDropped()
    {
        TestClient bruno(m_fixture);
        const QString brunoSid = bruno.signIn(2);
        QVERIFY(!brunoSid.isEmpty());
        auto ws = makeWs();
        // The first attempt is under way (its socket is opening) when the session changes.
        auto first = ws->connect(m_realtime, m_sid);
        // The second call carries another session and overtakes the first, which is still
        // unfinished. The first task is awaited afterwards, to show that its late end does not
        // disturb the new connection.
        connectNow(*ws, m_realtime, brunoSid);
        QCoro::waitFor(std::move(first));
        QVERIFY(ws->isConnected());
        QTRY_COMPARE(clients().size(), 1u);
        QCOMPARE(clients()[0]["userId"], 2);
        // The dropped attempt may leave neither a connect time-out nor a retry behind.
        QCOMPARE(m_clock.pendingTimers(), 0);
        ws->close();
    }

    void sameValuesKeepTheConnection()
    {
        auto ws = makeWs();
        connectNow(*ws, m_realtime, m_sid);
        QVERIFY(ws->isConnected());
        QSignalSpy changed(ws.get(), &WsApi::connectedChanged);
        connectNow(*ws, m_realtime, m_sid);
        QVERIFY(ws->isConnected());
        // No change signal means the socket was kept, not closed and quickly reopened, which the
        // two other checks could not tell apart.
        QCOMPARE(changed.size(), 0);
        QCOMPARE(clients().size(), 1u);
        ws->close();
    }

    void givesUpAfterTheLastAttempt()
    {
        auto ws = makeWs();
        // An address the client refuses fails every attempt at once.
        QString plain = m_realtime;
        plain.replace(0, 3, QStringLiteral("ws"));
        connectNow(*ws, plain, m_sid);
        // No wait exceeds 2400 ms, so 5000 times that, 12,000,000 ms, covers the whole series in
        // one step. Each retry fails at once and sets the next timer while the clock is still
        // advancing.
        m_clock.advance(qint64(WsApi::kMaxAttempts) * 2400);
        QCOMPARE(m_clock.pendingTimers(), 0);
        QVERIFY(logHas(QStringLiteral("[wss reconnect] Attempt 5000/5000 in ")));
        QVERIFY(logHas(QStringLiteral("[wss reconnect] Max attempts reached, giving up")));
        const QStringList reports = socketReports();
        QCOMPARE(reports.size(), 2);
        QVERIFY(reports[0].startsWith(QLatin1String("state=connect_failed,attempts=1,")));
        // The count is 5001 because the first connection fails too, before the 5000 retries. The
        // failures in between make no reports.
        QVERIFY(reports[1].startsWith(QLatin1String("state=gave_up,attempts=5001,")));
        // A new session starts from the first attempt again.
        connectNow(*ws, m_realtime, m_sid);
        QVERIFY(ws->isConnected());
        QCOMPARE(ws->attempt(), 0);
        ws->close();
    }

    // Qt Test runs slots in the order of declaration, so this one stays last to see the lines of
    // all the tests above. A test added below it would go unchecked.
    void noSecretInTheLog()
    {
        const QString token = tokenOf(m_sid);
        // An empty token would be found in every line and a very short one by chance, so the
        // search needs a token of some length.
        QVERIFY(token.size() >= 8);
        QVERIFY(!m_allLog.isEmpty());
        for (const QString &line : std::as_const(m_allLog)) {
            QVERIFY2(!line.contains(m_sid), qPrintable(line));
            QVERIFY2(!line.contains(token), qPrintable(line));
        }
    }

    // Both callbacks capture this object, so they are taken out before it is destroyed.
    void cleanupTestCase()
    {
        Logger::removeListener(m_listener);
        setUncaughtHandler({});
    }

private:
    // Declared first and so destroyed last: the test client below is built on it.
    DevServerFixture m_fixture;
    std::unique_ptr<TestClient> m_alice;
    QString m_sid;
    QString m_realtime;
    ManualClock m_clock;
    EventsController m_stream;
    double m_random = 0.5;
    QStringList m_analytics;
    QStringList m_log;
    QStringList m_allLog;
    QStringList m_uncaught;
    int m_listener = 0;
};

QTEST_MAIN(TstWsApi)
#include "tst_ws_api.moc"
