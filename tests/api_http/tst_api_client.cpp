// The HTTP client against the dev server over real HTTPS: every reason of the
// failure model from a real reply, the session guard, the REST fallback,
// uploads, path encoding, the bearer's origin and the log's secrets.
#include "api_test_support.h"
#include "dev_server_fixture.h"
#include "fake_analytics_client.h"

#include "api/config.h"
#include "api/http/api_client.h"
#include "api/http/request_factory.h"
#include "api/http/rest_fallback.h"
#include "api/http/rest_upload.h"
#include "api/http/session_guard.h"
#include "core/analytics/zel_analytics.h"
#include "utils/clock.h"
#include "utils/logger.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;
using zeldev::Json;

namespace {

// A failed call comes back as a value in the outcome, so a test can check its fields without
// catching anything. The event loop keeps running while it waits.
CallOutcome wait(QCoro::Task<Json> task)
{
    return QCoro::waitFor(outcomeOf(std::move(task)));
}

// Holds the attachment when the upload worked and the failure when it threw. The other member
// stays empty.
struct UploadOutcome
{
    std::optional<Attachment> value;
    std::optional<ApiFailure> failure;
};

// Does for uploads what outcomeOf() does for JSON calls. The task is passed as a parameter and not
// captured, because a coroutine keeps its parameters in its own frame, while captures stay in the
// lambda object.
UploadOutcome wait(QCoro::Task<Attachment> task)
{
    return QCoro::waitFor([](QCoro::Task<Attachment> t) -> QCoro::Task<UploadOutcome> {
        UploadOutcome out;
        try {
            out.value = co_await std::move(t);
        } catch (...) {
            out.failure = ApiFailure::from(std::current_exception());
        }
        co_return out;
    }(std::move(task)));
}

} // namespace

// Sends real requests through the ApiClient, RestFallback, SessionGuard and RestUpload code to a
// local dev server. A test usually installs a fault rule, makes a call, then compares the outcome
// with what the server recorded, what analytics captured and what was logged. The site, the
// session and the server are set up once and shared, while init() clears the faults and counters
// before each test. Timeouts and the guard's interval run on a manual clock, so no test waits for
// them in real time. The log is kept for the whole run and searched for secrets at the end.
class TstApiClient : public QObject
{
    Q_OBJECT

    std::unique_ptr<zeldev::DevServerFixture> m_fixture;
    std::unique_ptr<zeldev::TestClient> m_control;
    QString m_sid;
    QStringList m_analytics;
    // Not cleared between tests, because cleanupTestCase() searches all of it. A test that reads
    // its own lines notes the size first and starts from there.
    QList<LogRecord> m_log;
    // The handle that removeListener() needs in cleanupTestCase().
    int m_listener = -1;
    // Its time carries over from one test to the next, so tests measure from the current reading
    // and not from zero.
    ManualClock m_clock;

    zeldev::DevServerFixture &fx() { return *m_fixture; }

    // A rule with "times" set to 1 spoils one reply and the next is normal again. Without "times"
    // it keeps applying until init() resets the server. A failing QCOMPARE here leaves only this
    // helper, and the calling test goes on.
    void fault(const Json &rule)
    {
        QCOMPARE(m_control->control(QStringLiteral("/_test/faults"), rule).status, 200);
    }
    // The requests the server saw whose method or "VERB /path" starts with key.
    QList<zeldev::RecordedRequest> recorded(const QString &key)
    {
        QList<zeldev::RecordedRequest> out;
        for (const auto &r : fx().server().faults().recorded()) {
            if (r.method.startsWith(key))
                out.append(r);
        }
        return out;
    }
    // The space after the name ends the match, so a longer event name with the same beginning is
    // not counted.
    int analyticsCount(const QString &name) const
    {
        int n = 0;
        for (const QString &line : m_analytics)
            n += line.startsWith(QLatin1String("capture ") + name + u' ') ? 1 : 0;
        return n;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Registered before anything else, so the lines logged during the setup and sign-in are
        // also searched for secrets at the end.
        m_listener = Logger::addListener([this](const LogRecord &r) { m_log.append(r); });
        m_fixture = std::make_unique<zeldev::DevServerFixture>();
        QVERIFY2(fx().ok(), qPrintable(fx().error()));
        m_control = std::make_unique<zeldev::TestClient>(fx());
        // The client trusts the dev server only through ZELVARO_EXTRA_CA.
        qputenv("ZELVARO_EXTRA_CA", fx().server().caPath().toLocal8Bit());
        // Has to follow the qputenv() above, since the certificate path is taken from the
        // environment on a reload.
        RequestFactory::instance().reloadTrust();
        zeldev::TestClient signer(fx());
        m_sid = signer.signIn(1);
        QVERIFY(!m_sid.isEmpty());
        Config::setCurrentSite(fx().site());
        // From here on, calls to the current site carry this session. Tests that need another
        // token or another origin pass them to the call.
        Config::setSessionToken(m_sid);
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_analytics));
        // Waited for here, so analytics is ready before the first test counts its events.
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
        QVERIFY(ZelAnalytics::instance().isInitialized());
    }

    void init()
    {
        // Also empties the list of recorded requests. Checks such as exactly one "auth/me" depend
        // on that, since several tests call the same method.
        QCOMPARE(m_control->control(QStringLiteral("/_test/reset")).status, 200);
        m_analytics.clear();
        // Takes the manual clock out again. Tests about time put it back themselves.
        ApiClient::instance().setClock(nullptr);
        // The guard remembers when it last ran and the fallback remembers missing methods. Either
        // would change the counts of a later test.
        SessionGuard::instance().resetForTest();
        RestFallback::instance().resetForTest();
    }

    void extraCaIsTheOnlyTrustInTheDevServer()
    {
        const QByteArray ca = qgetenv("ZELVARO_EXTRA_CA");
        qunsetenv("ZELVARO_EXTRA_CA");
        RequestFactory::instance().reloadTrust();
        // A connection that is already open has passed its certificate check, so the transport is
        // restarted to force a new handshake under the changed trust.
        ApiClient::instance().restartTransport();
        const CallOutcome untrusted =
            wait(ApiClient::instance().jsonRPC(QStringLiteral("auth/me"), {}));
        // The variable, the trust and the transport are restored before the first check, because a
        // failing QVERIFY returns at once and would leave the later tests unable to connect.
        qputenv("ZELVARO_EXTRA_CA", ca);
        RequestFactory::instance().reloadTrust();
        ApiClient::instance().restartTransport();
        QVERIFY(untrusted.failure);
        QCOMPARE(untrusted.failure->kind(), ApiFailureKind::network);
        // A normal call shows that the restored trust works, so the failure above came from the
        // missing certificate.
        QVERIFY(!wait(ApiClient::instance().jsonRPC(QStringLiteral("auth/me"), {})).failure);
    }

    void successCarriesTheClientHeaders()
    {
        const CallOutcome out = wait(ApiClient::instance().jsonRPC(QStringLiteral("auth/me"), {}));
        QVERIFY2(!out.failure, out.failure ? out.failure->what() : "");
        QCOMPARE(out.value->value("id", 0), 1);
        const auto calls = recorded(QStringLiteral("auth/me"));
        QCOMPARE(calls.size(), 1);
        const Json &h = calls[0].headers;
        // rfind() from position 0 that returns 0 is a prefix test, so a charset after the type is
        // allowed.
        QCOMPARE(h.value("content-type", std::string()).rfind("application/json", 0), 0u);
        QCOMPARE(h.value("x-app-platform", std::string()), std::string("linux"));
        QVERIFY(!h.value("x-app-device-id", std::string()).empty());
        QVERIFY(!h.value("x-app-version", std::string()).empty());
        // The recorder hides the value, so this proves that a bearer was sent but not which one.
        QCOMPARE(h.value("authorization", std::string()), std::string("[redacted]"));
    }

    // Each row pairs one spoiled reply with the failure it must become. A status of -1 means that
    // no HTTP reply arrived. An empty body column leaves the rule's own body, if it has one,
    // untouched.
    void replyReasons_data()
    {
        QTest::addColumn<QString>("rule"); // the fault, as JSON
        QTest::addColumn<QString>("body"); // its reply body, when it sets one
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status");
        // The column holds an int, so each enum value is converted before it goes into the row.
        const auto k = [](ApiFailureKind kind) { return int(kind); };
        const QString s200 = QStringLiteral(R"({"mode":"status","status":200})");
        QTest::newRow("null result") << s200 << R"({"jsonrpc":"2.0","result":null})"
                                     << "invalid_response" << k(ApiFailureKind::badResponse)
                                     << "RPC result for user/list is not an object" << 200;
        QTest::newRow("list result") << s200 << R"({"result":[1]})"
                                     << "invalid_response" << k(ApiFailureKind::badResponse)
                                     << "RPC result for user/list is not an object" << 200;
        // Without a reason in the error, the reason falls back to "internal" while the server's
        // message is kept.
        QTest::newRow("error without data")
            << s200 << R"({"error":{"message":"boom"}})"
            << "internal" << k(ApiFailureKind::protocol) << "boom" << 200;
        // With no message either, the reason also serves as the message.
        QTest::newRow("empty error")
            << s200 << R"({"error":{}})"
            << "internal" << k(ApiFailureKind::protocol) << "internal" << 200;
        QTest::newRow("server reason")
            << R"({"mode":"rpcError","reason":"accessDenied","message":"No access"})"
            << ""
            << "accessDenied" << k(ApiFailureKind::protocol) << "No access" << 200;
        // The body names no reason, so the 401 status supplies both the reason and the kind.
        QTest::newRow("401 without data")
            << R"({"mode":"status","status":401})"
            << R"({"error":{"message":"expired"}})"
            << "notAuthorized" << k(ApiFailureKind::unauthorized) << "expired" << 401;
        // Status and content type are both wrong here, and the status wins: the reason is
        // "http_502". The HTML reply with status 200 further down is judged by its content type.
        QTest::newRow("502 HTML") << R"({"mode":"status","status":502,"contentType":"text/html"})"
                                  << "<html>Bad gateway</html>"
                                  << "http_502" << k(ApiFailureKind::server)
                                  << "Server returned a non-JSON response (HTTP 502)" << 502;
        QTest::newRow("malformed") << R"({"mode":"malformed"})"
                                   << ""
                                   << "invalid_json" << k(ApiFailureKind::badResponse)
                                   << "Server returned malformed JSON (HTTP 200)" << 200;
        // {"result":{"a":"<0xFF>"}}: a byte that is never UTF-8.
        QTest::newRow("bytes invalid in their charset")
            << R"({"mode":"status","status":200,"contentType":"application/json; charset=utf-8","bodyBase64":"eyJyZXN1bHQiOnsiYSI6Iv8ifX0="})"
            << ""
            << "invalid_json" << k(ApiFailureKind::badResponse)
            << "Server returned malformed JSON (HTTP 200)" << 200;
        // An empty 404 has the kind protocol, whereas the 502 above has the kind server.
        QTest::newRow("empty 404")
            << R"({"mode":"status","status":404,"contentType":"application/json","body":""})"
            << ""
            << "http_404" << k(ApiFailureKind::protocol)
            << "Server returned an empty response (HTTP 404)" << 404;
        QTest::newRow("HTML 200") << R"({"mode":"status","status":200,"contentType":"text/html"})"
                                  << "<p>hi</p>"
                                  << "invalid_content_type" << k(ApiFailureKind::badResponse)
                                  << "Server returned a non-JSON response (HTTP 200)" << 200;
        // No message is listed because the test checks only how it begins when there is no status.
        QTest::newRow("cut connection") << R"({"mode":"cut"})"
                                        << ""
                                        << "network" << k(ApiFailureKind::network) << "" << -1;
    }
    void replyReasons()
    {
        QFETCH(QString, rule);
        QFETCH(QString, body);
        QFETCH(QString, reason);
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(int, status);
        Json fault = Json::parse(rule.toStdString());
        // Added here for all rows, so each rule hits this one method once and the rows need only
        // describe the reply.
        fault["match"] = "user/list";
        fault["times"] = 1;
        if (!body.isEmpty())
            fault["body"] = body.toStdString();
        this->fault(fault);
        // Marks where this call's log lines begin, since the log still holds those of earlier
        // tests.
        const qsizetype logged = m_log.size();
        const CallOutcome out = wait(ApiClient::instance().jsonRPC(
            QStringLiteral("user/list"), Json{{"accId", "ws-acme"}, {"limit", 5}, {"offset", 0}}));
        QVERIFY(out.failure);
        QCOMPARE(out.failure->reason(), reason);
        // The failure has its own line after the request's, with the reason.
        QStringList failures;
        for (qsizetype i = logged; i < m_log.size(); ++i)
            if (m_log[i].message.startsWith(QLatin1String("[api-fail ")))
                failures << m_log[i].message;
        // One failed call gives one failure line, so a failure logged at two levels would be
        // caught here.
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.first().contains(QLatin1String("] user/list: ") + reason),
                 qPrintable(failures.first()));
        // Both sides are booleans. With a status the line must contain it, as in "(HTTP 502)".
        // With -1 the text "(HTTP -1)" must not appear.
        QCOMPARE(failures.first().contains(QStringLiteral("(HTTP %1)").arg(status)), status >= 0);
        QCOMPARE(int(out.failure->kind()), kind);
        if (status < 0) {
            QVERIFY(!out.failure->httpStatus());
            // Only the beginning is fixed, because the rest of the text describes the particular
            // network error.
            QVERIFY(out.failure->message().startsWith(QLatin1String("Network request failed: ")));
            QCOMPARE(analyticsCount(QStringLiteral("api_network_error")), 1);
        } else {
            QCOMPARE(out.failure->message(), message);
            QCOMPARE(out.failure->httpStatus(), std::optional<int>(status));
            QVERIFY(out.failure->isRpc());
        }
    }

    void deeplyNestedRepliesAreMalformed()
    {
        // 100,000 nested lists, about 200 kB: copying or printing them would
        // overflow the stack.
        const std::string deep = std::string(100000, '[') + std::string(100000, ']');
        // The nested lists travel as a string inside the rule, so the rule itself stays shallow
        // and only the spoiled reply is deep when parsed.
        fault(Json{{"match", "user/list"},
                   {"mode", "status"},
                   {"status", 200},
                   {"times", 1},
                   {"body", R"({"jsonrpc":"2.0","result":{"list":)" + deep + "}}"}});
        const CallOutcome rpc =
            wait(ApiClient::instance().jsonRPC(QStringLiteral("user/list"), {}));
        QVERIFY(rpc.failure);
        QCOMPARE(rpc.failure->reason(), QStringLiteral("invalid_json"));
        QCOMPARE(rpc.failure->kind(), ApiFailureKind::badResponse);

        // The same depth through a REST call, which must be refused with the same reason and still
        // report its status of 200.
        fault(Json{{"match", "GET /api/1.0/edge_types"},
                   {"mode", "status"},
                   {"status", 200},
                   {"times", 1},
                   {"body", R"({"data":)" + deep + "}"}});
        const CallOutcome rest = wait(ApiClient::instance().rest(
            QStringLiteral("GET"), QLatin1String("/edge_types/") + encodePathSegment("ws-acme"),
            QStringLiteral("GET /edge_types")));
        QVERIFY(rest.failure);
        QCOMPARE(rest.failure->reason(), QStringLiteral("invalid_json"));
        QCOMPARE(rest.failure->httpStatus(), std::optional<int>(200));

        // The next reply is read as usual.
        const CallOutcome after = wait(ApiClient::instance().jsonRPC(
            QStringLiteral("user/list"), Json{{"accId", "ws-acme"}, {"limit", 5}, {"offset", 0}}));
        QVERIFY2(!after.failure, after.failure ? after.failure->what() : "");
    }

    // A reply body that never ends, or declares more than the client reads,
    // is cut off: the call fails as an unusable reply at once (the budget's
    // clock stands still), and the next call is read as usual.
    void oversizedRepliesAreRefused_data()
    {
        QTest::addColumn<bool>("rest");
        QTest::addColumn<qint64>("declared");
        QTest::newRow("rpc, endless") << false << qint64(-1);
        // 4 shifted left by 30 is 4,294,967,296, just past what 32 bits hold. Cut to 32 bits the
        // length would be 0 and would look harmless.
        QTest::newRow("rpc, 4 GB declared") << false << qint64(4LL << 30);
        // The smallest declared length that is refused, which pins the limit to the exact byte.
        QTest::newRow("rpc, one byte over declared") << false << ApiClient::kMaxReplyBytes + 1;
        QTest::newRow("rest, endless") << true << qint64(-1);
    }
    void oversizedRepliesAreRefused()
    {
        QFETCH(bool, rest);
        QFETCH(qint64, declared);
        ApiClient::instance().setClock(&m_clock);
        Json rule{{"match", rest ? "GET /api/1.0/edge_types" : "user/list"},
                  {"mode", "endless"},
                  {"times", 1}};
        // With -1 the rule gets no length, so the client can notice the excess only by counting
        // what arrives.
        if (declared >= 0)
            rule["contentLength"] = declared;
        fault(rule);
        const CallOutcome out =
            rest ? wait(ApiClient::instance().rest(QStringLiteral("GET"),
                                                   QLatin1String("/edge_types/") +
                                                       encodePathSegment("ws-acme"),
                                                   QStringLiteral("GET /edge_types")))
                 : wait(ApiClient::instance().jsonRPC(QStringLiteral("user/list"), {}));
        QVERIFY(out.failure);
        QCOMPARE(out.failure->reason(), QStringLiteral("invalid_response"));
        QCOMPARE(out.failure->kind(), ApiFailureKind::badResponse);
        QCOMPARE(out.failure->message(), QStringLiteral("Server response is too large (HTTP 200)"));
        QCOMPARE(out.failure->httpStatus(), std::optional<int>(200));
        // The call's own budget timer must be gone as well, although the call ended long before it
        // was due.
        QCOMPARE(m_clock.pendingTimers(), 0);
        // A reply that is too large came from a working server, so it is not counted as a network
        // error.
        QCOMPARE(analyticsCount(QStringLiteral("api_network_error")), 0);

        const CallOutcome after = wait(ApiClient::instance().jsonRPC(
            QStringLiteral("user/list"), Json{{"accId", "ws-acme"}, {"limit", 5}, {"offset", 0}}));
        QVERIFY2(!after.failure, after.failure ? after.failure->what() : "");
    }

    // The content type says text, but a body that begins with a brace is still parsed as JSON. The
    // HTML reply with status 200 in replyReasons_data() is refused instead.
    void plainTextBodyStartingWithABraceIsRead()
    {
        fault(Json{{"match", "user/list"},
                   {"mode", "status"},
                   {"status", 200},
                   {"times", 1},
                   {"contentType", "text/plain"},
                   {"body", std::string(R"({"jsonrpc":"2.0","result":{"n":7.0}})")}});
        const CallOutcome out =
            wait(ApiClient::instance().jsonRPC(QStringLiteral("user/list"), {}));
        QVERIFY(!out.failure);
        // 7.0 has to stay a floating-point number and not turn into the integer 7.
        QVERIFY((*out.value)["n"].is_number_float());
    }

    void stalledReplyTimesOutAtTheBudget()
    {
        ApiClient::instance().setClock(&m_clock);
        fault(Json{{"match", "user/list"}, {"mode", "stall"}, {"times", 1}});
        auto call = outcomeOf(ApiClient::instance().jsonRPC(QStringLiteral("user/list"), {}));
        // Runs the event loop until the server has the request, so the clock is moved while the
        // call is waiting for its reply.
        QTRY_COMPARE(recorded(QStringLiteral("user/list")).size(), 1);
        // One millisecond short of the budget. Handling the events gives a timer that fires too
        // early the chance to end the call before the check that it is still open.
        m_clock.advance(ApiClient::kCallBudgetMs - 1);
        QCoreApplication::processEvents();
        QVERIFY(!call.isReady());
        m_clock.advance(1);
        const CallOutcome out = QCoro::waitFor(std::move(call));
        QVERIFY(out.failure);
        QCOMPARE(out.failure->kind(), ApiFailureKind::timeout);
        QCOMPARE(out.failure->toString(),
                 QStringLiteral("ApiFailure(timeout): timeout - Request timed out"));
        QCOMPARE(analyticsCount(QStringLiteral("api_timeout")), 1);
        // A timed-out call leaves no timer behind on the shared clock.
        QCOMPARE(m_clock.pendingTimers(), 0);
    }

    // The reply starts here but never completes. An RPC call keeps its first deadline, unlike the
    // REST call in the next test, whose body gets a deadline of its own.
    void stalledBodyTimesOutWithinTheWholeBudget()
    {
        ApiClient::instance().setClock(&m_clock);
        fault(Json{{"match", "user/list"}, {"mode", "stallBody"}, {"times", 1}});
        auto call = outcomeOf(ApiClient::instance().jsonRPC(QStringLiteral("user/list"), {}));
        QTRY_COMPARE(recorded(QStringLiteral("user/list")).size(), 1);
        // Whatever part of the reply has come, one budget covers the whole exchange.
        QCOMPARE(m_clock.nextDue(), m_clock.monotonicMs() + ApiClient::kCallBudgetMs);
        m_clock.advance(ApiClient::kCallBudgetMs);
        const CallOutcome out = QCoro::waitFor(std::move(call));
        QCOMPARE(out.failure->reason(), QStringLiteral("timeout"));
    }

    void restBodyGetsTheRestOfTheBudgetAtLeastOneSecond()
    {
        ApiClient::instance().setClock(&m_clock);
        fault(Json{{"match", "GET /api/1.0/edge_types"}, {"mode", "stallBody"}, {"times", 1}});
        // Earlier tests have already moved the shared clock, so the deadline below is worked out
        // from this reading.
        const qint64 start = m_clock.monotonicMs();
        auto call = outcomeOf(ApiClient::instance().rest(QStringLiteral("GET"),
                                                         QStringLiteral("/edge_types/ws-acme"),
                                                         QStringLiteral("GET /edge_types")));
        // The head arrives 19.5 s into the budget: the body still gets 1 s.
        m_clock.advance(19500);
        // Once the reply's head has been handled, the next deadline is 19,500 + 1,000 = 20,500 ms
        // after the start. The retry loop is needed because the head arrives in real time while
        // the manual clock stands still.
        QTRY_COMPARE(m_clock.nextDue(), start + 20500);
        // 999 ms must not end the call and the one after it must, which fixes the body's share at
        // exactly one second.
        m_clock.advance(999);
        QCoreApplication::processEvents();
        QVERIFY(!call.isReady());
        m_clock.advance(1);
        const CallOutcome out = QCoro::waitFor(std::move(call));
        QCOMPARE(out.failure->kind(), ApiFailureKind::timeout);
        QCOMPARE(analyticsCount(QStringLiteral("api_timeout")), 1);
    }

    void redirectsStayOnTheSameOrigin()
    {
        // Within the site: followed, with the session.
        fault(Json{{"match", "GET /api/1.0/graph"},
                   {"mode", "status"},
                   {"status", 302},
                   {"times", 1},
                   {"location", "/api/1.0/edge_types/ws-acme"}});
        const CallOutcome same = wait(ApiClient::instance().rest(
            QStringLiteral("GET"), QStringLiteral("/graph/linked_actors/x1"),
            QStringLiteral("GET /graph/linked_actors")));
        QVERIFY2(!same.failure, same.failure ? same.failure->what() : "");
        const auto followed = recorded(QStringLiteral("GET /api/1.0/edge_types/ws-acme"));
        QCOMPARE(followed.size(), 1);
        // The redirected request has to carry the session again, or the second address would
        // refuse it.
        QVERIFY(followed[0].headers.contains("authorization"));
        // To another origin: refused before any request goes there.
        const QString other = QStringLiteral("https://localhost:") +
                              QString::number(fx().server().port()) +
                              QStringLiteral("/api/1.0/edge_types/ws-north");
        fault(Json{{"match", "GET /api/1.0/graph"},
                   {"mode", "status"},
                   {"status", 302},
                   {"times", 1},
                   {"location", other.toStdString()}});
        const CallOutcome away = wait(ApiClient::instance().rest(
            QStringLiteral("GET"), QStringLiteral("/graph/linked_actors/x1"),
            QStringLiteral("GET /graph/linked_actors")));
        QVERIFY(away.failure);
        QCOMPARE(away.failure->kind(), ApiFailureKind::network);
        // The server would have recorded the request, since it is the same machine and port under
        // another name. The empty list shows that the redirect was never followed.
        QVERIFY(recorded(QStringLiteral("GET /api/1.0/edge_types/ws-north")).isEmpty());
    }

    void restReplies()
    {
        const CallOutcome ok = wait(ApiClient::instance().rest(
            QStringLiteral("GET"), QLatin1String("/edge_types/") + encodePathSegment("ws-acme"),
            QStringLiteral("GET /edge_types")));
        QVERIFY2(!ok.failure, ok.failure ? ok.failure->what() : "");
        QVERIFY(ok.value->contains("data"));
        const CallOutcome missing = wait(ApiClient::instance().rest(
            QStringLiteral("GET"), QStringLiteral("/forms/999999"), QStringLiteral("GET /forms")));
        QVERIFY(missing.failure);
        // The reason comes from the status, while the message is the server's own text.
        QCOMPARE(missing.failure->reason(), QStringLiteral("http_404"));
        QCOMPARE(missing.failure->message(), QStringLiteral("Form not found"));
        QCOMPARE(missing.failure->kind(), ApiFailureKind::protocol);
    }

    void restQueryEncodesPlus()
    {
        // The query values are handed over as plain text and the client does the encoding, so the
        // comma and the plus below need no care from the caller.
        const CallOutcome out = wait(ApiClient::instance().rest(
            QStringLiteral("GET"), QStringLiteral("/forms/templates/ws-acme"),
            QStringLiteral("GET /forms/templates"), std::nullopt, {},
            {{QStringLiteral("formTypes"), QStringLiteral("system")},
             {QStringLiteral("filter"), QStringLiteral("id,title+x")},
             {QStringLiteral("limit"), QStringLiteral("2")}}));
        QVERIFY2(!out.failure, out.failure ? out.failure->what() : "");
        // The server decodes "%2B" back to "+"; a bare "+" would have become a space.
        const auto calls = recorded(QStringLiteral("GET /api/1.0/forms/templates/ws-acme"));
        QCOMPARE(calls.size(), 1);
        QVERIFY(calls[0].params["filter"] == "id,title+x");
        QVERIFY(calls[0].params["formTypes"] == "system");
    }

    void unauthorizedRunsTheExpiryPathOncePer30s()
    {
        // The guard has a clock of its own. The API client keeps its normal one here, so moving
        // the time affects the 30-second interval alone.
        SessionGuard::instance().setClock(&m_clock);
        int handled = 0;
        SessionGuard::instance().setHandler([&] {
            ++handled;
            return true;
        });
        // There is no "times", so each call below is refused and only the guard decides whether
        // the handler runs.
        fault(Json{{"match", "user/list"},
                   {"mode", "status"},
                   {"status", 401},
                   {"body", std::string(R"({"error":{"message":"Session expired"}})")}});
        const auto call = [] {
            return wait(ApiClient::instance().jsonRPC(QStringLiteral("user/list"), {}));
        };
        QCOMPARE(call().failure->reason(), QStringLiteral("notAuthorized"));
        QCOMPARE(handled, 1);
        // 10 seconds after the first run, the refusal is still reported to the caller but the
        // handler is not run again.
        m_clock.advance(10000);
        call();
        QCOMPARE(handled, 1);
        // 10 + 21 = 31 seconds after the first run, so the interval is over and the handler runs a
        // second time.
        m_clock.advance(21000);
        call();
        QCOMPARE(handled, 2);
        // Three calls were refused but two events were sent, so the event goes with the handled
        // expiry and not with each refusal.
        QCOMPARE(analyticsCount(QStringLiteral("session_expired")), 2);
        // "auth/me" refusals belong to the session probe, not the guard.
        fault(Json{{"match", "auth/me"},
                   {"mode", "status"},
                   {"status", 401},
                   {"reason", "notAuthorized"},
                   {"times", 1}});
        // Moves past the interval again. Otherwise the unchanged count below could come from the
        // interval and not from the exception for "auth/me".
        m_clock.advance(31000);
        QCOMPARE(wait(ApiClient::instance().jsonRPC(QStringLiteral("auth/me"), {})).failure->kind(),
                 ApiFailureKind::unauthorized);
        QCOMPARE(handled, 2);
    }

    void bearerNeverGoesToAnotherOrigin()
    {
        int handled = 0;
        SessionGuard::instance().setHandler([&] {
            ++handled;
            return true;
        });
        // The same server under another name is another origin.
        const QString other =
            QStringLiteral("https://localhost:") + QString::number(fx().server().port());
        // The site is given but no token, so the client has to leave the current session's bearer
        // out.
        const CallOutcome out =
            wait(ApiClient::instance().jsonRPC(QStringLiteral("auth/me"), {}, other));
        QVERIFY(out.failure);
        QCOMPARE(out.failure->reason(), QStringLiteral("notAuthorized"));
        const auto calls = recorded(QStringLiteral("auth/me"));
        QCOMPARE(calls.size(), 1);
        QVERIFY(!calls[0].headers.contains("authorization"));
        const CallOutcome list =
            wait(ApiClient::instance().jsonRPC(QStringLiteral("user/list"), {}, other));
        QCOMPARE(list.failure->reason(), QStringLiteral("notAuthorized"));
        // Another site's refusal says nothing about the current session, so the expiry handler
        // must not run, not even for "user/list".
        QCOMPARE(handled, 0);
        QVERIFY(m_analytics.join(u'\n').contains(QLatin1String("scope=other_site")));
        // With its own token, the other site gets the bearer.
        const CallOutcome own =
            wait(ApiClient::instance().jsonRPC(QStringLiteral("auth/me"), {}, other, m_sid));
        QVERIFY2(!own.failure, own.failure ? own.failure->what() : "");
    }

    void missingMethodFallsBackToRestOnce()
    {
        // Without "times" the method stays missing, so a second attempt over RPC would fail and be
        // recorded too.
        fault(Json{{"match", "edge_type/get"}, {"mode", "rpcError"}, {"reason", "methodNotFound"}});
        RestFallback::RpcCall rpc = [](QSet<QString>) {
            return ApiClient::instance().jsonRPC(QStringLiteral("edge_type/get"),
                                                 Json{{"accId", "ws-acme"}, {"name", "hierarchy"}});
        };
        RestFallback::RestCall rest = [] {
            return ApiClient::instance().rest(QStringLiteral("GET"),
                                              QLatin1String("/edge_types/") +
                                                  encodePathSegment(QStringLiteral("ws-acme")),
                                              QStringLiteral("GET /edge_types"));
        };
        // The first round tries RPC, learns that the method is missing and uses REST. The second
        // goes straight to REST. That gives one RPC request, two REST requests and one fallback
        // event.
        for (int i = 0; i < 2; ++i) {
            const CallOutcome out =
                wait(RestFallback::instance().call(QStringLiteral("edge_type/get"), rpc, rest));
            QVERIFY2(!out.failure, out.failure ? out.failure->what() : "");
            QVERIFY((*out.value)["data"].is_array());
        }
        QCOMPARE(recorded(QStringLiteral("edge_type/get")).size(), 1);
        QCOMPARE(recorded(QStringLiteral("GET /api/1.0/edge_types/")).size(), 2);
        QCOMPARE(analyticsCount(QStringLiteral("api_rest_fallback")), 1);
    }

    // A refused access is a real answer from a method that exists. It goes to the caller, and
    // asking again over REST would only hide it.
    void otherFailuresDoNotFallBack()
    {
        fault(Json{{"match", "form/get"}, {"mode", "rpcError"}, {"reason", "accessDenied"}});
        RestFallback::RpcCall rpc = [](QSet<QString>) {
            return ApiClient::instance().jsonRPC(QStringLiteral("form/get"), Json{{"formId", 1}});
        };
        RestFallback::RestCall rest = [] {
            return ApiClient::instance().rest(QStringLiteral("GET"), QStringLiteral("/forms/1"),
                                              QStringLiteral("GET /forms"));
        };
        const CallOutcome out =
            wait(RestFallback::instance().call(QStringLiteral("form/get"), rpc, rest));
        QCOMPARE(out.failure->reason(), QStringLiteral("accessDenied"));
        QVERIFY(recorded(QStringLiteral("GET /api/1.0/forms")).isEmpty());
    }

    // RPC lacks the method and its REST counterpart rejects the session, so neither way works on
    // this server. The result is "serverUnsupported" and not "notAuthorized", with the 401 and the
    // server's text kept for the reader.
    void restTwinRefusingTheSessionIsAnUnsupportedServer()
    {
        fault(Json{{"match", "form/get"}, {"mode", "rpcError"}, {"reason", "methodNotFound"}});
        fault(Json{{"match", "GET /api/1.0/forms"},
                   {"mode", "status"},
                   {"status", 401},
                   {"message", "Session refused"}});
        RestFallback::RpcCall rpc = [](QSet<QString>) {
            return ApiClient::instance().jsonRPC(QStringLiteral("form/get"), Json{{"formId", 1}});
        };
        RestFallback::RestCall rest = [] {
            return ApiClient::instance().rest(QStringLiteral("GET"), QStringLiteral("/forms/1"),
                                              QStringLiteral("GET /forms"));
        };
        const CallOutcome out =
            wait(RestFallback::instance().call(QStringLiteral("form/get"), rpc, rest));
        QVERIFY(out.failure);
        QCOMPARE(out.failure->reason(), QStringLiteral("serverUnsupported"));
        QCOMPARE(out.failure->kind(), ApiFailureKind::unsupportedServer);
        QCOMPARE(out.failure->httpStatus(), std::optional<int>(401));
        QVERIFY(out.failure->message().contains(QLatin1String("(Session refused)")));
        QCOMPARE(analyticsCount(QStringLiteral("api_server_unsupported")), 1);
    }

    // The type follows from the file's extension. An unknown one falls back to the general binary
    // type.
    void uploadSendsTheFilePartWithItsType_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("pdf") << "report.pdf"
                             << "application/pdf";
        QTest::newRow("unknown extension") << "blob.zzqx"
                                           << "application/octet-stream";
        QTest::newRow("quote in the name") << "we\"ird.txt"
                                           << "text/plain";
    }
    void uploadSendsTheFilePartWithItsType()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QTemporaryDir dir;
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(3000, 'x'));
        // Closing writes out what is still buffered, so the upload reads the full 3,000 bytes.
        file.close();
        RestUpload upload;
        const UploadOutcome out =
            wait(upload.uploadFile(QStringLiteral("ws-acme"), file.fileName()));
        QVERIFY2(!out.failure, out.failure ? out.failure->what() : "");
        // The reply is read as the stored file's record.
        QVERIFY(out.value->id > 0);
        QCOMPARE(out.value->type, type);
        QCOMPARE(out.value->size, 3000);
        QVERIFY(!out.value->fileName.isEmpty());
        const auto calls = recorded(QStringLiteral("POST /api/2.0/rest/upload"));
        QCOMPARE(calls.size(), 1);
        const Json &parts = calls[0].params["parts"];
        // The workspace comes first and the file second, and the checks below rely on that order.
        QCOMPARE(parts.size(), 2u);
        QVERIFY(parts[0]["name"] == "accId");
        QVERIFY(parts[1]["name"] == "file");
        QCOMPARE(QString::fromStdString(parts[1]["contentType"].get<std::string>()), type);
        QVERIFY(parts[1]["size"] == 3000);
        const QString sent = QString::fromStdString(parts[1]["fileName"].get<std::string>());
        // 0x22 is the double quote. Sent as it is, it would end the quoted file name in the part's
        // header, so it goes out as "%22". The other names pass through unchanged.
        QCOMPARE(sent, QString(name).replace(QChar(0x22), QLatin1String("%22")));
    }

    void uploadRefusedByTheServer()
    {
        // The rule sets no message, so the text has to be the client's own, built from the status.
        fault(Json{{"match", "POST /api/2.0/rest/upload"},
                   {"mode", "status"},
                   {"status", 413},
                   {"times", 1}});
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("a.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("abc");
        file.close();
        // The temporary uploader lives to the end of the full expression, and wait() finishes the
        // upload within it.
        const UploadOutcome out =
            wait(RestUpload().uploadFile(QStringLiteral("ws-acme"), file.fileName()));
        QVERIFY(!out.value);
        QCOMPARE(out.failure->reason(), QStringLiteral("http_413"));
        QCOMPARE(out.failure->message(), QStringLiteral("Upload failed with HTTP 413"));
        QCOMPARE(out.failure->kind(), ApiFailureKind::protocol);
    }

    void refusedPathValuesSendNothing()
    {
        // Being a coroutine, the lambda stores an exception from encodePathSegment() in its task,
        // where wait() turns it into a failure. The id is held by reference, which works because
        // each task is finished within the expression that passes it.
        const auto call = [](const QString &id) -> QCoro::Task<Json> {
            // What a wrapper does: the value becomes a segment before any request.
            const QString path = QLatin1String("/graph/linked_actors/") + encodePathSegment(id);
            auto task = ApiClient::instance().rest(QStringLiteral("GET"), path,
                                                   QStringLiteral("GET /graph/linked_actors"));
            Json reply = co_await std::move(task);
            co_return reply;
        };
        // An empty segment, "." or ".." can change which path an address means once it is
        // normalised, so these values are refused and not encoded.
        for (const QString &bad : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
            const CallOutcome out = wait(call(bad));
            QVERIFY(out.failure);
            // The refusal is an ordinary exception from before any request, so it maps to no
            // network or server kind.
            QCOMPARE(out.failure->kind(), ApiFailureKind::unknown);
        }
        QVERIFY(recorded(QStringLiteral("GET /api/1.0/graph")).isEmpty());
        // A "/" inside an identifier stays inside its segment.
        const CallOutcome slash = wait(call(QStringLiteral("a/b")));
        // The 404 comes from the server, so this value was sent, as one request.
        QCOMPARE(slash.failure->reason(), QStringLiteral("http_404"));
        const auto calls = recorded(QStringLiteral("GET /api/1.0/graph"));
        QCOMPARE(calls.size(), 1);
    }

    void credentialExchangesLogTheMethodAlone()
    {
        // Gets a one-time value from the server for user 2, so the test knows the exact secret to
        // look for in the log.
        const zeldev::HttpResult tmp =
            m_control->control(QStringLiteral("/_test/tmpsid"), Json{{"userId", 2}});
        const QString tmpsid = QString::fromStdString(tmp.json["tmpsid"].get<std::string>());
        const qsizetype before = m_log.size();
        const CallOutcome out = wait(ApiClient::instance().jsonRPC(
            QStringLiteral("auth/session/create"), Json{{"tmpsid", tmpsid.toStdString()}}));
        QVERIFY2(!out.failure, out.failure ? out.failure->what() : "");
        const QString sid = QString::fromStdString((*out.value)["sid"].get<std::string>());
        QStringList lines;
        for (qsizetype i = before; i < m_log.size(); ++i)
            lines << m_log[i].message;
        // QStringList::contains() compares whole lines, so any text after the method name would
        // fail this check.
        QVERIFY(lines.contains(QStringLiteral("[rpc-res] auth/session/create")));
        // Both directions are covered: the value sent in the request and the session id that came
        // back in the reply.
        QVERIFY(!lines.join(u'\n').contains(tmpsid));
        QVERIFY(!lines.join(u'\n').contains(sid));
    }

    void cleanupTestCase()
    {
        // The listener's lambda holds this object, so it is removed before the log is searched and
        // the object goes away.
        Logger::removeListener(m_listener);
        // An empty log would let the search below pass without checking anything.
        QVERIFY(!m_log.isEmpty());
        // The session id is Base64 around a JSON object with a "token" field. The inner token is
        // searched for as well, since it could be logged without its wrapping.
        const QByteArray inner = QByteArray::fromBase64(m_sid.toLatin1());
        const QString token =
            QString::fromStdString(Json::parse(inner.toStdString())["token"].get<std::string>());
        for (const LogRecord &r : std::as_const(m_log)) {
            const QString line = formatLogLine(r) + r.message + r.error;
            QVERIFY2(!r.message.contains(m_sid) && !r.message.contains(token) &&
                         !r.message.contains(QLatin1String("Bearer ")),
                     qPrintable(line));
        }
        // The site, the session and the analytics client are process-wide, so they are cleared
        // here. The fake client also points at a member of this object.
        Config::resetForTest();
        ZelAnalytics::instance().resetForTest();
    }
};

QTEST_GUILESS_MAIN(TstApiClient)
#include "tst_api_client.moc"
