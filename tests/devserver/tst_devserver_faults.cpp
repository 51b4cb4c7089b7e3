// Per-test faults, the recorded requests and the analytics sink.
#include "dev_server_fixture.h"

#include <QtTest>

#include <zlib.h>

using namespace zeldev;

namespace {
QByteArray gzip(const QByteArray &data)
{
    z_stream stream{};
    // 15 is the largest window; the added 16 asks zlib for a gzip header and trailer in place of
    // its own format.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    // deflateBound() gives the worst case for this input, so a single deflate() with Z_FINISH has
    // room to finish and no loop is needed.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}
} // namespace

// One client, signed in as user 1, serves all tests but the last, so each relies on the reset in
// init(): a fault or a recorded request left behind would change the next test's result.
class TstDevServerFaults : public QObject
{
    Q_OBJECT
private:
    // A failed QCOMPARE here returns only from this helper: the test is marked as failed but goes
    // on.
    void fault(const Json &rule)
    {
        QCOMPARE(m_client->control(QStringLiteral("/_test/faults"), rule).status, 200);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_fixture.ok(), qPrintable(m_fixture.error()));
        m_client = std::make_unique<TestClient>(m_fixture);
        QVERIFY(!m_client->signIn(1).isEmpty());
    }
    void init()
    {
        // Runs before each test and each data row. The reset must leave the session alive, as the
        // sign-in is done once, in initTestCase().
        QCOMPARE(m_client->control(QStringLiteral("/_test/reset")).status, 200);
        m_client->setTimeout(0);
    }

    void statusAndBody()
    {
        fault(Json{{"match", "auth/me"},
                   {"mode", "status"},
                   {"status", 502},
                   {"times", 1},
                   {"body", "<html>bad gateway</html>"},
                   {"contentType", "text/html"}});
        const HttpResult r = m_client->rpc(QStringLiteral("auth/me"));
        QCOMPARE(r.status, 502);
        QVERIFY(r.contentType.startsWith("text/html"));
        QCOMPARE(r.body, QByteArray("<html>bad gateway</html>"));
        // "times" ran out: the next call is answered normally.
        QCOMPARE(m_client->rpc(QStringLiteral("auth/me")).status, 200);
    }

    void statusWithServiceError()
    {
        fault(Json{{"match", "config/get"},
                   {"mode", "status"},
                   {"status", 401},
                   {"reason", "notAuthorized"},
                   {"message", "Session expired"}});
        // The rule has no "times", so it holds until the next reset: two calls in a row both fail.
        for (int i = 0; i < 2; ++i) {
            const HttpResult r = m_client->rpc(QStringLiteral("config/get"));
            QCOMPARE(r.status, 401);
            QCOMPARE(errorReason(r), QStringLiteral("notAuthorized"));
            QCOMPARE(r.json["error"]["message"], "Session expired");
            // The made-up error carries the request's own id, so a client can still match it to
            // its call.
            QCOMPARE(r.json["id"], "t1");
        }
    }

    void rpcErrorAlsoHitsBatchItems()
    {
        // The rule names a method, not a whole request: inside the batch only the matching item
        // fails, while config/get and the batch itself succeed.
        fault(
            Json{{"match", "form/system/list"}, {"mode", "rpcError"}, {"reason", "accessDenied"}});
        const HttpResult batch = m_client->rpc(
            QStringLiteral("batch"),
            Json{{"list",
                  {{{"method", "config/get"}, {"params", Json::object()}},
                   {{"method", "form/system/list"}, {"params", {{"accId", "ws-acme"}}}}}}});
        QCOMPARE(batch.status, 200);
        const Json &items = batch.json["result"]["list"];
        QVERIFY(items[0].contains("result"));
        QCOMPARE(items[1]["method"], "form/system/list");
        QCOMPARE(items[1]["error"]["data"]["reason"], "accessDenied");
        const HttpResult direct =
            m_client->rpc(QStringLiteral("form/system/list"), Json{{"accId", "ws-acme"}});
        // Unlike "status", this mode leaves the HTTP status at 200 and puts the failure in the
        // body alone.
        QCOMPARE(direct.status, 200);
        QCOMPARE(errorReason(direct), QStringLiteral("accessDenied"));
    }

    void malformedJson()
    {
        fault(Json{{"match", "auth/me"}, {"mode", "malformed"}, {"times", 1}});
        const HttpResult r = m_client->rpc(QStringLiteral("auth/me"));
        QCOMPARE(r.status, 200);
        QVERIFY(r.contentType.startsWith("application/json"));
        // The status and the content type look right, so only parsing the body shows the fault.
        QVERIFY(r.json.is_discarded());
    }

    void cutMidBody()
    {
        fault(Json{{"match", "auth/me"}, {"mode", "cut"}, {"times", 1}});
        const HttpResult r = m_client->rpc(QStringLiteral("auth/me"));
        QVERIFY2(r.error != QNetworkReply::NoError, qPrintable(QString::number(r.error)));
        QCOMPARE(m_client->rpc(QStringLiteral("auth/me")).status, 200);
    }

    void stallUntilTheClientGivesUp()
    {
        // The rule is set before the deadline is shortened, so the control call is not held to 300
        // ms.
        fault(Json{{"match", "auth/me"}, {"mode", "stall"}, {"times", 1}});
        m_client->setTimeout(300); // the client's own deadline, not a wait of the test
        const HttpResult r = m_client->rpc(QStringLiteral("auth/me"));
        QCOMPARE(r.error, QNetworkReply::OperationCanceledError);
        m_client->setTimeout(0);
        QCOMPARE(m_client->rpc(QStringLiteral("auth/me")).status, 200);
    }

    void delayStillAnswers()
    {
        // Shows that a delayed reply still arrives whole; the 50 ms are not measured, so the
        // result does not depend on the machine's load.
        fault(Json{{"match", "auth/me"}, {"mode", "delay"}, {"delayMs", 50}, {"times", 1}});
        const HttpResult r = m_client->rpc(QStringLiteral("auth/me"));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json["result"]["id"], 1);
    }

    void restPathsCanFail()
    {
        // For a REST call the rule gives the verb and the start of the path: it takes the
        // templates of ws-acme, query and all, but leaves the form 1001 alone.
        fault(Json{{"match", "GET /api/1.0/forms/templates"}, {"mode", "status"}, {"status", 503}});
        const HttpResult r = m_client->send(
            "GET", QStringLiteral("/api/1.0/forms/templates/ws-acme?formTypes=system"));
        QCOMPARE(r.status, 503);
        const HttpResult other = m_client->send("GET", QStringLiteral("/api/1.0/forms/1001"));
        QCOMPARE(other.status, 200);
    }

    void badRulesAreRefused_data()
    {
        // The rules are raw bytes because control() takes Json and could not send the broken "{".
        QTest::addColumn<QByteArray>("rule");
        QTest::newRow("no mode") << QByteArray(R"({"match":"auth/me"})");
        QTest::newRow("unknown mode") << QByteArray(R"({"match":"auth/me","mode":"explode"})");
        // 99 is below 100, the lowest HTTP status.
        QTest::newRow("bad status")
            << QByteArray(R"({"match":"auth/me","mode":"status","status":99})");
        QTest::newRow("not json") << QByteArray("{");
    }
    void badRulesAreRefused()
    {
        QFETCH(QByteArray, rule);
        QCOMPARE(m_client->send("POST", QStringLiteral("/_test/faults"), rule).status, 400);
    }

    void recordedRequestsHideSecrets()
    {
        m_client->rpc(QStringLiteral("auth/session/create"), Json{{"tmpsid", "secret-tmpsid"}});
        m_client->send(
            "POST", QStringLiteral("/api/2.0/rpc"),
            R"({"jsonrpc":"2.0","id":"r","method":"user/get","params":{"accId":"ws-acme","userId":2}})",
            {{"X-Test", "kept"}});
        const HttpResult r = m_client->control(QStringLiteral("/_test/requests"));
        const Json &list = r.json["list"];
        // Two and no more: the sign-in from initTestCase() is gone after the reset, and the
        // control call that fetches the list is not in it.
        QCOMPARE(list.size(), 2u);
        QCOMPARE(list[0]["method"], "auth/session/create");
        QCOMPARE(list[0]["params"]["tmpsid"], "[redacted]");
        QCOMPARE(list[1]["method"], "user/get");
        QCOMPARE(list[1]["params"]["userId"], 2);
        QCOMPARE(list[1]["headers"]["authorization"], "[redacted]");
        // Header names are kept in lower case, so "X-Test" is found as "x-test"; an ordinary
        // header keeps its value.
        QCOMPARE(list[1]["headers"]["x-test"], "kept");
        // Searches the whole reply, so the session id is also found in a field that the checks
        // above do not name.
        QVERIFY(!QByteArray::fromStdString(r.json.dump()).contains(m_client->session().toLatin1()));
    }

    void analyticsSink()
    {
        const Json batch{{"api_key", "k"}, {"batch", {{{"event", "app_opened"}}}}};
        QCOMPARE(m_client
                     ->send("POST", QStringLiteral("/analytics/batch/"),
                            QByteArray::fromStdString(batch.dump()))
                     .status,
                 200);
        const HttpResult r = m_client->control(QStringLiteral("/_test/analytics"));
        QCOMPARE(r.json["list"].size(), 1u);
        QCOMPARE(r.json["list"][0]["path"], "/analytics/batch/");
        // Compared as parsed JSON, so spacing and the order of keys do not matter.
        QCOMPARE(r.json["list"][0]["body"], batch);
    }

    // The capture client posts gzip batches: the sink keeps the decoded JSON.
    void analyticsSinkDecodesGzip()
    {
        m_client->control(QStringLiteral("/_test/reset"));
        // The "ü" takes two bytes in UTF-8, so a sink that damages bytes above 127 would show
        // here.
        const Json batch{{"api_key", "k"},
                         {"batch", {{{"event", "app_opened"}, {"properties", {{"n", "ü"}}}}}}};
        const QByteArray text = QByteArray::fromStdString(batch.dump());
        const HttpResult sent = m_client->send("POST", QStringLiteral("/analytics/batch/"),
                                               gzip(text), {{"Content-Encoding", "gzip"}});
        QCOMPARE(sent.status, 200);
        const HttpResult r = m_client->control(QStringLiteral("/_test/analytics"));
        QCOMPARE(r.json["list"].size(), 1u);
        QCOMPARE(r.json["list"][0]["body"], batch);
    }

    void analyticsSinkRefusesWhatItCannotDecode_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        const QByteArray packed = gzip(QByteArrayLiteral("{\"batch\":[]}"));
        // The body is good gzip, so the 415 is due to the header alone.
        QTest::newRow("unknown encoding") << QByteArray("br") << packed << 415;
        QTest::newRow("not gzip") << QByteArray("gzip") << QByteArray("{\"batch\":[]}") << 400;
        // A gzip stream ends in eight bytes of checksum and length. Cutting six leaves all the
        // packed data and two of those bytes, so only a decoder that insists on the stream's end
        // notices.
        QTest::newRow("cut gzip") << QByteArray("gzip") << packed.left(packed.size() - 6) << 400;
        QTest::newRow("trailing bytes") << QByteArray("gzip") << packed + "xx" << 400;
        // 64 MiB of zeros shrink to about 64 KiB: refused, never inflated whole.
        QTest::newRow("gzip bomb")
            << QByteArray("gzip") << gzip(QByteArray(64 * 1024 * 1024, '\0')) << 413;
    }
    void analyticsSinkRefusesWhatItCannotDecode()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        m_client->control(QStringLiteral("/_test/reset"));
        QCOMPARE(m_client
                     ->send("POST", QStringLiteral("/analytics/batch/"), body,
                            {{"Content-Encoding", encoding}})
                     .status,
                 status);
        // A refused batch must leave nothing in the sink, not even an empty entry.
        QCOMPARE(m_client->control(QStringLiteral("/_test/analytics")).json["list"].size(), 0u);
    }

    void controlNeedsTheFlag()
    {
        DevServerFixture plain(false, QStringLiteral("none"));
        QVERIFY(plain.ok());
        TestClient client(plain);
        QCOMPARE(
            client.control(QStringLiteral("/_test/faults"), Json{{"match", "*"}, {"mode", "stall"}})
                .status,
            404);
        QCOMPARE(client.control(QStringLiteral("/_test/requests")).status, 404);
        // The 401 shows that the server itself is up and answering, so the 404s come from the
        // control paths being off.
        QCOMPARE(client.rpc(QStringLiteral("auth/me")).status, 401);
    }

private:
    // m_client refers to the fixture, so it is declared after it and destroyed first.
    DevServerFixture m_fixture;
    std::unique_ptr<TestClient> m_client;
};

QTEST_MAIN(TstDevServerFaults)
#include "tst_devserver_faults.moc"
