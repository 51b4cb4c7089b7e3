// The realtime socket: handshake checks, the echoed sub-protocol, frames
// between users, and the socket faults of the test control.
#include "dev_server_fixture.h"

#include <QWebSocket>
#include <QtTest>

using namespace zeldev;

namespace {
// Opens sockets to the dev server as signed-in users and checks which handshakes it accepts, what
// frames reach each user, and how the test control refuses, pushes and drops. Alice and Bruno sign
// in once and share their sessions across the tests, while the server is reset before each one.
// The session string is taken apart into SessionParts so that tests can build or compare the
// "userId|token" sub-protocol themselves.
struct SessionParts
{
    QString userId;
    QString token;
};

// The session string is base64 over a JSON object with a numeric userId and a text token. The
// number becomes text because it is later joined into the sub-protocol: userId 1 with token "ab"
// would give "1|ab". A string that is not such JSON makes the parser throw.
SessionParts partsOf(const QString &sid)
{
    const Json j = Json::parse(QByteArray::fromBase64(sid.toLatin1()).toStdString());
    return {QString::number(j["userId"].get<qint64>()),
            QString::fromStdString(j["token"].get<std::string>())};
}
} // namespace

class TstDevServerRealtime : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The clients are built from the fixture, so its state is checked first; a failure here
        // stops the tests from running.
        QVERIFY2(m_fixture.ok(), qPrintable(m_fixture.error()));
        m_alice = std::make_unique<TestClient>(m_fixture);
        m_bruno = std::make_unique<TestClient>(m_fixture);
        QVERIFY(!m_alice->signIn(1).isEmpty());
        QVERIFY(!m_bruno->signIn(2).isEmpty());
    }
    // Runs before each test function and each data row, so clients, recorded requests and pending
    // refusals do not carry over. The sessions made in initTestCase are used afterwards, so the
    // reset has to leave them valid.
    void init() { QCOMPARE(m_alice->control(QStringLiteral("/_test/reset")).status, 200); }

    void acceptedSocketEchoesTheSubProtocol()
    {
        auto socket = m_alice->openRealtime();
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
        const SessionParts p = partsOf(m_alice->session());
        // The server has to answer with the very sub-protocol that the client offered, user id and
        // token included.
        QCOMPARE(socket->subprotocol(), p.userId + QLatin1Char('|') + p.token);
        const HttpResult clients = m_alice->control(QStringLiteral("/_test/ws/clients"));
        QCOMPARE(clients.json["list"].size(), 1u);
        QCOMPARE(clients.json["list"][0]["userId"], 1);
        QCOMPARE(clients.json["list"][0]["platform"], "windows");
        const HttpResult recorded = m_alice->control(QStringLiteral("/_test/requests"));
        // Index 0 holds because the handshake is the first request recorded since the reset. The
        // reference points into "recorded", which must stay alive while it is used.
        const Json &handshake = recorded.json["list"][0];
        QCOMPARE(handshake["method"], "GET /ws");
        // Query parameters are recorded as text, so the id is compared as a string here, although
        // the client list above gives it as a number.
        QCOMPARE(handshake["params"]["userId"], p.userId.toStdString());
        QCOMPARE(handshake["params"]["version"], "1.0.67");
        // The sub-protocol carries the session token, so the request record must show a
        // placeholder instead of the header's value.
        QCOMPARE(handshake["headers"]["sec-websocket-protocol"], "[redacted]");
    }

    // Each row spoils one part of the handshake and leaves the others valid. A missing, malformed
    // or wrong credential expects 401; a good credential with another user's id or no device id
    // expects 403.
    void handshakeIsChecked_data()
    {
        QTest::addColumn<QString>("queryUser");
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<int>("status");
        QTest::newRow("no sub-protocol") << "1"
                                         << ""
                                         << "d" << 401;
        QTest::newRow("no bar") << "1"
                                << "1token"
                                << "d" << 401;
        QTest::newRow("wrong token") << "1"
                                     << "1|00ff"
                                     << "d" << 401;
        QTest::newRow("query names another user") << "2"
                                                  << "good"
                                                  << "d" << 403;
        QTest::newRow("no device") << "1"
                                   << "good"
                                   << "" << 403;
    }
    void handshakeIsChecked()
    {
        QFETCH(QString, queryUser);
        QFETCH(QString, protocol);
        QFETCH(QString, deviceId);
        QFETCH(int, status);
        const SessionParts p = partsOf(m_alice->session());
        // "good" is a marker in the data rows, since the real token is known only from the
        // session; it is swapped here for Alice's own credential.
        if (protocol == QLatin1String("good"))
            protocol = p.userId + QLatin1Char('|') + p.token;
        auto socket = m_alice->openRealtime(queryUser, protocol, deviceId);
        QVERIFY(socket->state() != QAbstractSocket::ConnectedState);
        // The HTTP status of a refused upgrade is looked for in the socket's error text.
        QVERIFY2(socket->errorString().contains(QString::number(status)),
                 qPrintable(socket->errorString()));
        // A refused handshake must not leave an entry among the connected clients.
        QCOMPARE(m_alice->control(QStringLiteral("/_test/ws/clients")).json["list"].size(), 0u);
    }

    void refusalByTestControl_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("401") << 401;
        QTest::newRow("403") << 403;
    }
    void refusalByTestControl()
    {
        QFETCH(int, status);
        // With times set to 1 the refusal is used up by the first attempt, so the second one
        // connects without a reset in between.
        QCOMPARE(m_alice
                     ->control(QStringLiteral("/_test/ws/refuse"),
                               Json{{"status", status}, {"times", 1}})
                     .status,
                 200);
        auto refused = m_alice->openRealtime();
        QVERIFY(refused->errorString().contains(QString::number(status)));
        auto accepted = m_alice->openRealtime();
        QCOMPARE(accepted->state(), QAbstractSocket::ConnectedState);
    }

    void reactionReachesTheOtherUser()
    {
        auto aliceSocket = m_alice->openRealtime();
        auto brunoSocket = m_bruno->openRealtime();
        // The spies are attached before the reaction is sent, so that no frame can arrive
        // unnoticed.
        QSignalSpy brunoFrames(brunoSocket.get(), &QWebSocket::textMessageReceived);
        QSignalSpy aliceFrames(aliceSocket.get(), &QWebSocket::textMessageReceived);
        const HttpResult sent =
            m_alice->rpc(QStringLiteral("reaction/create"),
                         Json{{"accId", "ws-acme"},
                              {"rootActorId", "acme-p2p-1-2"},
                              {"type", "comment"},
                              {"description", "Ping"},
                              {"data", {{"rid", "rid-42"}}},
                              {"with", {"user", "attachments", "parentActor:user"}}});
        QCOMPARE(sent.status, 200);
        // Bruno gets two frames for one comment, the reaction and then the notification entry, and
        // the indexes below rely on that order.
        QTRY_VERIFY_WITH_TIMEOUT(brunoFrames.size() >= 2, 10000);
        const Json first = Json::parse(brunoFrames[0][0].toString().toStdString());
        QCOMPARE(first["type"], "createReaction");
        QCOMPARE(first["payload"]["model"]["data"]["rid"], "rid-42");
        QCOMPARE(first["payload"]["model"]["user"]["id"], 1);
        QCOMPARE(first["payload"]["model"]["rootActorId"], "acme-p2p-1-2");
        QCOMPARE(first["notification"]["title"], "Alice Martin");
        QCOMPARE(first["notification"]["data"]["action"], "openChat");
        QCOMPARE(first["notifySettings"]["mobPush"], true);
        const Json second = Json::parse(brunoFrames[1][0].toString().toStdString());
        QCOMPARE(second["type"], "notificationCreated");
        // A lower bound, because entries that were already unread count as well.
        QVERIFY(second["payload"]["unread"].get<int>() >= 1);
        // The author gets the echo, not the notification.
        QTRY_COMPARE_WITH_TIMEOUT(aliceFrames.size(), 1, 10000);
        const Json echo = Json::parse(aliceFrames[0][0].toString().toStdString());
        QCOMPARE(echo["type"], "createReaction");
        QVERIFY(!echo.contains("notification"));
    }

    void pushedFramesAndDrops()
    {
        auto aliceSocket = m_alice->openRealtime();
        auto brunoSocket = m_bruno->openRealtime();
        QSignalSpy aliceFrames(aliceSocket.get(), &QWebSocket::textMessageReceived);
        QSignalSpy brunoFrames(brunoSocket.get(), &QWebSocket::textMessageReceived);
        // The frame's content is arbitrary to this test: it has to come through the push
        // unchanged.
        const Json frame{{"type", "sipReject"}, {"payload", {{"model", {{"id", "x"}}}}}};
        const HttpResult pushed = m_alice->control(QStringLiteral("/_test/ws/push"),
                                                   Json{{"userId", 2}, {"frame", frame}});
        // The count is of sockets reached; user 2 has one open.
        QCOMPARE(pushed.json["sent"], 1);
        QTRY_COMPARE_WITH_TIMEOUT(brunoFrames.size(), 1, 10000);
        // Both sides are compared as parsed JSON, so key order and spacing do not matter.
        QCOMPARE(Json::parse(brunoFrames[0][0].toString().toStdString()), frame);
        // Checked after Bruno's frame has arrived, which gives a misdirected copy time to show up.
        QCOMPARE(aliceFrames.size(), 0);

        // Attached before the drop, or a quick disconnect could be missed and the wait below would
        // time out.
        QSignalSpy aliceGone(aliceSocket.get(), &QWebSocket::disconnected);
        QSignalSpy brunoGone(brunoSocket.get(), &QWebSocket::disconnected);
        // No user is named, so both open sockets are closed and counted.
        QCOMPARE(m_alice->control(QStringLiteral("/_test/ws/drop")).json["dropped"], 2);
        QTRY_VERIFY_WITH_TIMEOUT(aliceGone.size() == 1 && brunoGone.size() == 1, 10000);
        QCOMPARE(m_alice->control(QStringLiteral("/_test/ws/clients")).json["list"].size(), 0u);
    }

    // The session is saved before the logout and put back after it, so the handshake carries a
    // credential that was once valid. Carol has a client of her own, which leaves the shared
    // sessions of Alice and Bruno signed in for the other tests.
    void signedOutSessionCannotConnect()
    {
        TestClient carol(m_fixture);
        QVERIFY(!carol.signIn(3).isEmpty());
        const QString sid = carol.session();
        QCOMPARE(carol.rpc(QStringLiteral("auth/logout")).status, 200);
        carol.setSession(sid);
        auto socket = carol.openRealtime();
        QVERIFY(socket->errorString().contains(QStringLiteral("401")));
    }

private:
    // Declared before the clients, so it is destroyed after them.
    DevServerFixture m_fixture;
    std::unique_ptr<TestClient> m_alice;
    std::unique_ptr<TestClient> m_bruno;
};

QTEST_MAIN(TstDevServerRealtime)
#include "tst_devserver_realtime.moc"
