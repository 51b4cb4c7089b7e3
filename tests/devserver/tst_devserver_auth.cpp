// Browser sign-in, sessions, sign-out and account deletion.
#include "dev_server_fixture.h"

#include <QtTest>

using namespace zeldev;

namespace {

// A value that is not a string makes get() throw, so a wrong reply cannot pass as empty text.
QString text(const Json &v)
{
    return QString::fromStdString(v.get<std::string>());
}
} // namespace

// Each test makes its own TestClient, so a session lasts for one test, but all share one server,
// and what a test changes there stays for the next. The account that is deleted, user 9, is used
// by no other test.
class TstDevServerAuth : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_fixture.ok(), qPrintable(m_fixture.error())); }

    void signInPageRedirectsWithTmpsid()
    {
        TestClient client(m_fixture);
        // The return address has a query of its own, so the server must add to it and not replace
        // it: `state` has to survive to the callback.
        const HttpResult made = client.rpc(
            QStringLiteral("auth/redirect/create"),
            Json{{"returnUrl", "http://localhost:2345?domain=127.0.0.1:1&state=Zq-9_x0Yw"}});
        QCOMPARE(made.status, 200);
        const QUrl page(text(made.json["result"]["redirectUrl"]));
        QVERIFY(page.toString().startsWith(m_fixture.site() + QStringLiteral("/auth/signin?")));

        // The page offers the demo users as buttons.
        const HttpResult chooser = client.send("GET", page.toString());
        QCOMPARE(chooser.status, 200);
        QVERIFY(chooser.contentType.startsWith("text/html"));
        QVERIFY(chooser.body.contains("Alice Martin"));
        QVERIFY(chooser.body.contains("user=2"));

        QUrl direct = page;
        QUrlQuery q(direct);
        q.addQueryItem(QStringLiteral("user"), QStringLiteral("bruno@zelvaro.test"));
        q.addQueryItem(QStringLiteral("domain"), QStringLiteral("127.0.0.1:9999"));
        direct.setQuery(q);
        const HttpResult redirect = client.send("GET", direct.toString());
        QCOMPARE(redirect.status, 302);
        const QUrl callback(QString::fromLatin1(redirect.location));
        QCOMPARE(callback.scheme(), QStringLiteral("http"));
        QCOMPARE(callback.host(), QStringLiteral("localhost"));
        QCOMPARE(callback.port(), 2345);
        const QUrlQuery back(callback);
        QCOMPARE(back.queryItemValue(QStringLiteral("domain")), QStringLiteral("127.0.0.1:9999"));
        // The client's state comes back as it was handed out.
        QCOMPARE(back.allQueryItemValues(QStringLiteral("state")),
                 QStringList{QStringLiteral("Zq-9_x0Yw")});
        const QString tmpsid = back.queryItemValue(QStringLiteral("tmpsid"));
        QVERIFY(!tmpsid.isEmpty());

        // The callback's tmpsid is not a session id: this call trades it for one.
        const HttpResult session = client.rpc(QStringLiteral("auth/session/create"),
                                              Json{{"tmpsid", tmpsid.toStdString()}});
        QCOMPARE(session.status, 200);
        const QString sid = text(session.json["result"]["sid"]);
        // The session id is Base64 of a JSON object with the user's id and a token, so it is
        // decoded here to see that it belongs to user 2.
        const Json decoded = Json::parse(QByteArray::fromBase64(sid.toLatin1()).toStdString());
        QCOMPARE(decoded["userId"], 2);
        QVERIFY(decoded["token"].is_string());

        // A temporary session is good once.
        const HttpResult again = client.rpc(QStringLiteral("auth/session/create"),
                                            Json{{"tmpsid", tmpsid.toStdString()}});
        QCOMPARE(again.status, 401);
        QCOMPARE(errorReason(again), QStringLiteral("notAuthorized"));

        // From here the requests go out in the new session, which shows that the refused second
        // exchange did not end it.
        client.setSession(sid);
        const HttpResult me = client.rpc(QStringLiteral("auth/me"));
        QCOMPARE(me.status, 200);
        QCOMPARE(me.json["result"]["id"], 2);
        QCOMPARE(me.json["result"]["nick"], "Bruno Keller");
        QVERIFY(me.json["result"]["workspaces"]["ws-acme"]["groups"].is_array());
        QCOMPARE(me.json["result"]["workspaces"]["ws-north"]["name"], "North Lab");
    }

    void returnAddressMustBeLoopback_data()
    {
        QTest::addColumn<QString>("returnUrl");
        // Apart from the last, each row differs in one part from an address that is accepted,
        // plain http to localhost with port 2345, so a failing row names the rule that gave way.
        QTest::newRow("other host") << QStringLiteral("http://evil.example:2345");
        QTest::newRow("https") << QStringLiteral("https://localhost:2345");
        QTest::newRow("no port") << QStringLiteral("http://localhost");
        QTest::newRow("user info") << QStringLiteral("http://a@localhost:2345");
        QTest::newRow("not an address") << QStringLiteral("::::");
    }
    void returnAddressMustBeLoopback()
    {
        QFETCH(QString, returnUrl);
        TestClient client(m_fixture);
        // The address is checked in two places: when the page's address is asked for, and again by
        // the page, whose query can be written by hand.
        const HttpResult r = client.rpc(QStringLiteral("auth/redirect/create"),
                                        Json{{"returnUrl", returnUrl.toStdString()}});
        QCOMPARE(errorReason(r), QStringLiteral("invalidParams"));
        QUrl page(m_fixture.site() + QStringLiteral("/auth/signin"));
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("returnUrl"),
                       QString::fromLatin1(QUrl::toPercentEncoding(returnUrl)));
        // With a user given, an accepted return address would lead straight to a 302, so the 400
        // shows that the address is checked even then.
        q.addQueryItem(QStringLiteral("user"), QStringLiteral("1"));
        page.setQuery(q);
        const HttpResult direct = client.send("GET", page.toString());
        QCOMPARE(direct.status, 400);
        QVERIFY(direct.location.isEmpty());
    }

    void autoSignInForBrowserTests()
    {
        TestClient client(m_fixture);
        const QString page = QStringLiteral("/auth/signin?returnUrl=http%3A%2F%2F127.0.0.1%3A3456");
        QCOMPARE(client.send("GET", page).status, 200);
        QCOMPARE(client.control(QStringLiteral("/_test/signin/auto"), Json{{"userId", 5}}).status,
                 200);
        // The same address gave the chooser above: only the setting on the server differs, and no
        // `user` item is needed now.
        const HttpResult r = client.send("GET", page);
        QCOMPARE(r.status, 302);
        QVERIFY(r.location.startsWith("http://127.0.0.1:3456"));
        QVERIFY(r.location.contains("tmpsid="));
        // userId 0 switches it off and the chooser is back. Without this the setting would stay in
        // the shared server and turn later requests for the chooser into redirects.
        QCOMPARE(client.control(QStringLiteral("/_test/signin/auto"), Json{{"userId", 0}}).status,
                 200);
        QCOMPARE(client.send("GET", page).status, 200);
        QCOMPARE(client.control(QStringLiteral("/_test/signin/auto"), Json{{"userId", 77}}).status,
                 404);
    }

    void unknownUserAndTmpsid()
    {
        TestClient client(m_fixture);
        const HttpResult r = client.send(
            "GET", QStringLiteral("/auth/signin?returnUrl=http%3A%2F%2Flocalhost%3A2345&user=404"));
        QCOMPARE(r.status, 404);
        const HttpResult s =
            client.rpc(QStringLiteral("auth/session/create"), Json{{"tmpsid", "nope"}});
        QCOMPARE(s.status, 401);
        QCOMPARE(errorReason(s), QStringLiteral("notAuthorized"));
    }

    void logoutEndsTheSession()
    {
        TestClient client(m_fixture);
        QVERIFY(!client.signIn(3).isEmpty());
        const HttpResult out = client.rpc(QStringLiteral("auth/logout"));
        QCOMPARE(out.status, 200);
        const QString page = text(out.json["result"]["redirectUrl"]);
        QCOMPARE(page, m_fixture.site() + QStringLiteral("/auth/logout"));
        // Nothing here clears the client's session id, so the 401 shows that the server itself has
        // dropped the session.
        QCOMPARE(client.rpc(QStringLiteral("auth/me")).status, 401);

        // The logout page follows redirect_uri on this server only.
        const QString signin = m_fixture.site() + QStringLiteral("/auth/signin?returnUrl=x");
        QUrl follow(page);
        // The target has a `?` and a `=` of its own; encoded, it stays one value of redirect_uri.
        follow.setQuery(QStringLiteral("redirect_uri=") +
                        QString::fromLatin1(QUrl::toPercentEncoding(signin)));
        const HttpResult followed = client.send("GET", follow.toString());
        QCOMPARE(followed.status, 302);
        QCOMPARE(QString::fromLatin1(followed.location), signin);
        QUrl away(page);
        away.setQuery(QStringLiteral("redirect_uri=https%3A%2F%2Fevil.example%2F"));
        const HttpResult stayed = client.send("GET", away.toString());
        // A target on another host is ignored, not refused: the page still answers 200, but
        // without a Location.
        QCOMPARE(stayed.status, 200);
        QVERIFY(stayed.location.isEmpty());
    }

    void accountDeletionNeedsItsToken()
    {
        TestClient client(m_fixture);
        QVERIFY(!client.signIn(9).isEmpty());
        const HttpResult asked = client.rpc(QStringLiteral("auth/account/delete"));
        QCOMPARE(asked.status, 200);
        const std::string token = asked.json["result"]["confirmToken"].get<std::string>();
        QVERIFY(!token.empty());
        // A wrong token is refused without using up the real one, which still works in the next
        // call.
        const HttpResult wrong = client.rpc(QStringLiteral("auth/account/delete/confirm"),
                                            Json{{"confirmToken", "guess"}});
        QCOMPARE(errorReason(wrong), QStringLiteral("accessDenied"));
        const HttpResult ok = client.rpc(QStringLiteral("auth/account/delete/confirm"),
                                         Json{{"confirmToken", token}});
        QCOMPARE(ok.status, 200);
        QCOMPARE(client.rpc(QStringLiteral("auth/me")).status, 401);
    }

    void pushTokensNeedASession()
    {
        TestClient client(m_fixture);
        QCOMPARE(client.rpc(QStringLiteral("push_token/delete")).status, 401);
        QVERIFY(!client.signIn(4).isEmpty());
        QCOMPARE(client.rpc(QStringLiteral("push_token/create"), Json{{"pushToken", "abc"}}).status,
                 200);
        // The push token must be a JSON string; the number 5 is refused although the session is
        // good.
        QCOMPARE(
            errorReason(client.rpc(QStringLiteral("push_token/create"), Json{{"pushToken", 5}})),
            QStringLiteral("invalidParams"));
        QCOMPARE(client.rpc(QStringLiteral("push_token/delete")).status, 200);
    }

private:
    // Built with the test object, before initTestCase() runs, so that slot only has to look at
    // ok(). The defaults matter: test control serves /_test/signin/auto, and the demo seed
    // supplies the users.
    DevServerFixture m_fixture;
};

QTEST_MAIN(TstDevServerAuth)
#include "tst_devserver_auth.moc"
