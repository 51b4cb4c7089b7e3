// The HTTPS transport of the dev server: TLS trust, the JSON-RPC envelope and
// the error answers to bad input.
#include "dev_server_fixture.h"

#include <QtTest>

using namespace zeldev;

// Checks one server through a shared, signed-in client, and drops to a bare TLS socket where a
// request must be malformed at the byte level. Table-driven tests take their rows from the
// matching `_data` slot, so each row runs and fails separately. initTestCase has to succeed first,
// because it creates the client that the other tests use. Several tests end with an ordinary
// config/get call, so a server that answers the bad request but stops serving afterwards fails as
// well. Server and tests share a thread, so waiting has to keep the event loop running.
class TstDevServerTransport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The fixture is a member and so already built when this runs; ok() only reports how that
    // went. A failure here makes Qt Test skip the remaining tests, which would otherwise use a
    // null client.
    void initTestCase()
    {
        QVERIFY2(m_fixture.ok(), qPrintable(m_fixture.error()));
        m_client = std::make_unique<TestClient>(m_fixture);
        QVERIFY(!m_client->signIn(1).isEmpty());
    }

    void certificateIsTrustedOnlyWhenNamed()
    {
        // This manager gets none of the fixture's TLS settings, so the handshake has to fail on
        // the unknown issuer before the request body matters.
        QNetworkAccessManager plain;
        QNetworkRequest request(QUrl(m_fixture.site() + QStringLiteral("/api/2.0/rpc")));
        QNetworkReply *reply = plain.post(request, QByteArray("{}"));
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(10000));
        QCOMPARE(reply->error(), QNetworkReply::SslHandshakeFailedError);
        delete reply;

        const QList<QSslCertificate> certs = QSslCertificate::fromPath(m_fixture.server().caPath());
        // QCOMPARE returns from the test on a mismatch, so certs[0] below is reached only when the
        // list has an entry.
        QCOMPARE(certs.size(), 1);
        const auto names = certs[0].subjectAlternativeNames();
        QVERIFY(names.values(QSsl::IpAddressEntry).contains(QStringLiteral("127.0.0.1")));
        QVERIFY(names.values(QSsl::DnsEntry).contains(QStringLiteral("localhost")));
        const QFileInfo key(
            QDir(m_fixture.dataDir()).filePath(QStringLiteral("devserver-key.pem")));
        // The mask keeps just the two read bits that must be off: mode 0600 leaves nothing and
        // passes, 0640 leaves ReadGroup and fails.
        QCOMPARE(key.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }

    void successEnvelope()
    {
        const HttpResult r = m_client->rpc(QStringLiteral("config/get"));
        QCOMPARE(r.status, 200);
        QVERIFY(r.contentType.startsWith("application/json"));
        QCOMPARE(r.json["jsonrpc"], "2.0");
        QCOMPARE(r.json["id"], "t1");
        QVERIFY(r.json["result"].is_object());
        QVERIFY(r.json["result"]["realtimeApi"].get<std::string>().starts_with("wss://127.0.0.1:"));
    }

    void badInput_data()
    {
        // The status tells how far a request got. A body that is no valid JSON-RPC request gives
        // 400; once the envelope is sound, failures of method, parameters or access come back as
        // 200 with the reason in the error object. Hence params as a list is a 400, but a list
        // inside params is a 200.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");
        QTest::newRow("malformed json")
            << QByteArray("{\"jsonrpc\": \"2.0\", ") << 400 << "parseError";
        QTest::newRow("not an object") << QByteArray("[1, 2]") << 400 << "invalidRequest";
        QTest::newRow("wrong version")
            << QByteArray(R"({"jsonrpc":"1.0","id":"1","method":"config/get"})") << 400
            << "invalidRequest";
        QTest::newRow("method not text")
            << QByteArray(R"({"jsonrpc":"2.0","id":"1","method":7})") << 400 << "invalidRequest";
        QTest::newRow("params a list")
            << QByteArray(R"({"jsonrpc":"2.0","id":"1","method":"config/get","params":[]})") << 400
            << "invalidRequest";
        QTest::newRow("unknown method")
            << QByteArray(R"({"jsonrpc":"2.0","id":"1","method":"no/such","params":{}})") << 200
            << "methodNotFound";
        QTest::newRow("param of wrong type")
            << QByteArray(
                   R"({"jsonrpc":"2.0","id":"1","method":"actor/get","params":{"accId":"ws-acme","actorId":[]}})")
            << 200 << "invalidParams";
        QTest::newRow("numeric workspace")
            << QByteArray(R"({"jsonrpc":"2.0","id":"1","method":"user/list","params":{"accId":5}})")
            << 200 << "invalidParams";
        QTest::newRow("missing param")
            << QByteArray(
                   R"({"jsonrpc":"2.0","id":"1","method":"user/get","params":{"accId":"ws-acme"}})")
            << 200 << "invalidParams";
        QTest::newRow("other workspace")
            << QByteArray(
                   R"({"jsonrpc":"2.0","id":"1","method":"user/list","params":{"accId":"ws-none"}})")
            << 200 << "accessDenied";
    }
    void badInput()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, reason);
        const HttpResult r = m_client->rpcRaw(body);
        QCOMPARE(r.status, status);
        QCOMPARE(errorReason(r), reason);
        QVERIFY(r.json["error"]["message"].is_string());
        // The server is still there afterwards.
        QCOMPARE(m_client->rpc(QStringLiteral("config/get")).status, 200);
    }

    void sessionIsChecked_data()
    {
        // The rows fail at successive layers: no session, bad base64, bad JSON, an unknown token,
        // and finally a real token under another user's id.
        QTest::addColumn<QString>("session");
        QTest::newRow("none") << QString();
        QTest::newRow("not base64") << QStringLiteral("%%%");
        QTest::newRow("not json") << QString::fromLatin1(QByteArray("hello").toBase64());
        QTest::newRow("wrong token")
            << QString::fromLatin1(QByteArray(R"({"userId":1,"token":"00ff"})").toBase64());
        QTest::newRow("other user's token") << QStringLiteral("swap");
    }
    void sessionIsChecked()
    {
        QFETCH(QString, session);
        // A separate client carries the bad session, so the shared one stays signed in for later
        // tests.
        TestClient other(m_fixture);
        // "swap" is only a marker, since a real token exists only after sign-in. The session is
        // base64 over JSON, so the shared client's token can be lifted out and wrapped again with
        // userId 2.
        if (session == QLatin1String("swap")) {
            const Json sid =
                Json::parse(QByteArray::fromBase64(m_client->session().toLatin1()).toStdString());
            const Json forged{{"userId", 2}, {"token", sid["token"]}};
            session = QString::fromLatin1(QByteArray::fromStdString(forged.dump()).toBase64());
        }
        other.setSession(session);
        const HttpResult r = other.rpc(QStringLiteral("auth/me"));
        QCOMPARE(r.status, 401);
        QCOMPARE(errorReason(r), QStringLiteral("notAuthorized"));
    }

    void oversizedBodyIsRefused()
    {
        // Three MiB of 'x' is not JSON either, so getting 413 and not 400 shows that size is
        // judged before the content is parsed.
        const QByteArray big(3 * 1024 * 1024, 'x');
        const HttpResult r = m_client->send("POST", QStringLiteral("/api/2.0/rpc"), big);
        QCOMPARE(r.status, 413);
        QCOMPARE(m_client->rpc(QStringLiteral("config/get")).status, 200);
    }

    void otherPathsAndVerbs()
    {
        // The path exists but takes another verb, hence 405; a path unknown to the server gives
        // 404.
        QCOMPARE(m_client->send("GET", QStringLiteral("/api/2.0/rpc")).status, 405);
        QCOMPARE(m_client->send("GET", QStringLiteral("/nothing/here")).status, 404);
        // Without --test-control the control paths do not exist: see the faults test.
    }

    void rawRequestsAreAnswered_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::newRow("garbage line") << QByteArray("HELLO\r\n\r\n") << 400;
        QTest::newRow("absolute target")
            << QByteArray("GET http://x/api HTTP/1.1\r\nHost: x\r\n\r\n") << 400;
        QTest::newRow("header without colon")
            << QByteArray("GET / HTTP/1.1\r\nHost x\r\n\r\n") << 400;
        QTest::newRow("chunked body")
            << QByteArray(
                   "POST /api/2.0/rpc HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")
            << 411;
        QTest::newRow("bad length")
            << QByteArray("POST /api/2.0/rpc HTTP/1.1\r\nContent-Length: -5\r\n\r\n") << 400;
        // This head never reaches its closing blank line, so the server must answer on size alone
        // without waiting for the end.
        QTest::newRow("huge head")
            << (QByteArray("GET / HTTP/1.1\r\nX-Big: ") + QByteArray(40000, 'a')) << 431;
    }
    void rawRequestsAreAnswered()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        // The server runs on this thread: wait through the event loop, never blocking.
        QSslSocket socket;
        socket.setSslConfiguration(m_fixture.tls());
        QSignalSpy encrypted(&socket, &QSslSocket::encrypted);
        QSignalSpy readable(&socket, &QSslSocket::readyRead);
        // The connection goes to the loopback address while the certificate is checked against the
        // name localhost.
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_fixture.server().port(),
                                      QStringLiteral("localhost"));
        QVERIFY(encrypted.wait(10000));
        socket.write(request);
        QByteArray reply;
        // One read may bring only part of the status line, so reading goes on until the first line
        // break. The spy's count is tested before waiting because data may have arrived already,
        // and wait() sees only new signals. A timeout ends the loop and the check below then
        // reports what came.
        while (!reply.contains("\r\n") && (readable.size() > 0 || readable.wait(10000))) {
            readable.clear();
            reply += socket.readAll();
        }
        QVERIFY2(reply.startsWith(QByteArray("HTTP/1.1 " + QByteArray::number(status))),
                 reply.left(80).constData());
        QCOMPARE(m_client->rpc(QStringLiteral("config/get")).status, 200);
    }

    void keepAliveCarriesManyCalls()
    {
        for (int i = 0; i < 20; ++i)
            QCOMPARE(m_client->rpc(QStringLiteral("auth/me")).status, 200);
    }

private:
    // Declared before the client so that it is destroyed after it: the client is built on this
    // fixture.
    DevServerFixture m_fixture;
    std::unique_ptr<TestClient> m_client;
};

QTEST_MAIN(TstDevServerTransport)
#include "tst_devserver_transport.moc"
