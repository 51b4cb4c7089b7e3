// The realtime socket's pure rules: failure reasons, back-off, the session
// token split and the connection address.
#include "api/ws/ws_api.h"
#include "api/ws/ws_failure.h"

#include <QtTest>

using namespace zel;

// Checks the socket's rules that need no network, mostly with data tables: how a failure becomes a
// reason word, how long a retry waits, how a session splits into user id and sub-protocol, and
// which addresses are accepted. Each table function fills the rows for the test of the same name.
// Bad sessions and refused addresses are expected as std::runtime_error, so those tests catch it
// and treat a normal return as the failure.
class TstWsFailure : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reasons_data()
    {
        using E = QAbstractSocket::SocketError;
        QTest::addColumn<int>("socketError"); // -1: none
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        // The client's own time limit leaves no socket error, so the flag alone must give
        // "timeout".
        QTest::newRow("connect bound") << -1 << true << ""
                                       << "timeout";
        QTest::newRow("socket time-out") << int(E::SocketTimeoutError) << false << ""
                                         << "timeout";
        QTest::newRow("host not found") << int(E::HostNotFoundError) << false << ""
                                        << "network";
        QTest::newRow("network") << int(E::NetworkError) << false << ""
                                 << "network";
        QTest::newRow("refused port") << int(E::ConnectionRefusedError) << false << ""
                                      << "network";
        // A port nobody listens on and a handshake refused with a status arrive as the same socket
        // error. Only the status in the text separates them: 401 and 403 mean auth, another status
        // such as 500 means other, and no status means network.
        QTest::newRow("401") << int(E::ConnectionRefusedError) << false
                             << "QWebSocketPrivate::processHandshake: Unhandled http status "
                                "code: 401 (Unauthorized)."
                             << "auth";
        QTest::newRow("403") << int(E::ConnectionRefusedError) << false
                             << "Unhandled http status code: 403 (Forbidden)."
                             << "auth";
        QTest::newRow("500") << int(E::ConnectionRefusedError) << false
                             << "Unhandled http status code: 500 (Internal Server Error)."
                             << "other";
        // Only the status pattern is read: other words in the text decide nothing.
        QTest::newRow("words ignored")
            << int(E::SslHandshakeFailedError) << false << "network timed out 401"
            << "other";
        QTest::newRow("undecodable token") << -1 << false << "the session token is not readable"
                                           << "other";
    }
    void reasons()
    {
        QFETCH(int, socketError);
        QFETCH(bool, timedOut);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        WsFailure f{std::nullopt, timedOut, text};
        // With -1 the optional stays empty, which is different from a socket error of value 0.
        if (socketError >= 0)
            f.socketError = QAbstractSocket::SocketError(socketError);
        QCOMPARE(wsFailureReason(f), reason);
    }

    // The base is 30 ms doubled per attempt and the draw scales it from 0.75 to 1.25, with
    // fractions cut: 30 gives 22 to 37, 60 gives 45 to 75, 960 gives 720 to 1200. From the seventh
    // attempt on the base stays at 1920, so 1440 to 2400.
    void backoff_data()
    {
        QTest::addColumn<int>("attempt");
        QTest::addColumn<qint64>("low");
        QTest::addColumn<qint64>("high");
        QTest::newRow("first") << 0 << qint64(22) << qint64(37);
        QTest::newRow("second") << 1 << qint64(45) << qint64(75);
        QTest::newRow("sixth") << 5 << qint64(720) << qint64(1200);
        QTest::newRow("seventh") << 6 << qint64(1440) << qint64(2400);
        // The last attempt number checks the cap: without it the base would be shifted by 4999
        // bits.
        QTest::newRow("late") << 4999 << qint64(1440) << qint64(2400);
    }
    void backoff()
    {
        QFETCH(int, attempt);
        QFETCH(qint64, low);
        QFETCH(qint64, high);
        QCOMPARE(wsBackoffMs(attempt, 0.0), low);
        // The largest double below 1, as the draw comes from a range that excludes 1.
        QCOMPARE(wsBackoffMs(attempt, std::nextafter(1.0, 0.0)), high);
        const qint64 middle = wsBackoffMs(attempt, 0.5);
        // A draw of 0.5 gives the factor 1, so the base itself shows: attempt 5 gives 30 << 5 =
        // 960.
        QCOMPARE(middle, qint64(30) << std::min(attempt, 6));
    }

    void token()
    {
        // A session is Base64 over JSON. The numeric user id 12 becomes text and is joined to the
        // token with a bar, giving the sub-protocol "12|s3cr3t-value".
        const QString sid = QString::fromLatin1(
            QByteArray(R"({"userId": 12, "token": "s3cr3t-value"})").toBase64());
        const WsToken t = toWsToken(sid);
        QCOMPARE(t.userId, QStringLiteral("12"));
        QCOMPARE(t.protocol, QStringLiteral("12|s3cr3t-value"));
        // Well-formed and with both required fields, so only the depth of the extra field can
        // cause the refusal.
        const QByteArray deep = QByteArray(R"({"userId": 1, "token": "t", "n": )") +
                                QByteArray(100000, '[') + QByteArray(100000, ']') + '}';
        // In turn: no JSON, a missing token, a missing user id, a list instead of an object, and
        // the deep nesting.
        for (const QByteArray &bad : {QByteArray("not base64 json"), QByteArray(R"({"userId": 1})"),
                                      QByteArray(R"({"token": "x"})"), QByteArray("[1]"), deep}) {
            try {
                toWsToken(QString::fromLatin1(bad.toBase64()));
                QFAIL("accepted");
            } catch (const std::runtime_error &e) {
                // The token in the third case is "x", so an error text that quoted it would fail
                // here. The check runs for every case, so the messages may not contain that letter
                // at all.
                QVERIFY(!QString::fromUtf8(e.what()).contains(QLatin1String("x")));
            }
        }
    }

    // A wss address passes with or without a site. Plain ws passes only in the rows where the site
    // is http and both hosts are loopback; an https site rules it out even for a loopback address.
    void address_data()
    {
        QTest::addColumn<QString>("realtime");
        QTest::addColumn<QString>("site"); // empty: none
        QTest::addColumn<bool>("accepted");
        QTest::newRow("wss") << "wss://rt.example.test"
                             << "https://app.example.test" << true;
        QTest::newRow("wss without a site") << "wss://rt.example.test"
                                            << "" << true;
        QTest::newRow("ws from https site") << "ws://127.0.0.1:9"
                                            << "https://localhost:1" << false;
        QTest::newRow("ws from http loopback") << "ws://127.0.0.1:9"
                                               << "http://localhost:8080" << true;
        QTest::newRow("ws from http v6 loopback") << "ws://[::1]:9"
                                                  << "http://[::1]:8080" << true;
        QTest::newRow("ws from http remote") << "ws://rt.example.test"
                                             << "http://example.test" << false;
        QTest::newRow("https") << "https://rt.example.test"
                               << "https://rt.example.test" << false;
        QTest::newRow("no host") << "wss://"
                                 << "" << false;
    }
    void address()
    {
        QFETCH(QString, realtime);
        QFETCH(QString, site);
        QFETCH(bool, accepted);
        // The value holds a plus, a space and an ampersand. They must come out as %2B, %20 and
        // %26, or the server could read a space for the plus or see a further parameter.
        const WsApi::Query query{{QStringLiteral("userId"), QStringLiteral("1")},
                                 {QStringLiteral("version"), QStringLiteral("1.0+5 b&c")}};
        const auto currentSite = site.isEmpty() ? std::nullopt : std::optional<QString>(site);
        try {
            const QUrl url = WsApi::connectionAddress(realtime, query, currentSite);
            // Reached only when no exception was thrown, so a row that expects refusal fails here.
            QVERIFY(accepted);
            QCOMPARE(url.toString(QUrl::FullyEncoded),
                     realtime + QStringLiteral("/ws?userId=1&version=1.0%2B5%20b%26c"));
        } catch (const std::runtime_error &) {
            QVERIFY(!accepted);
        }
    }
};

QTEST_GUILESS_MAIN(TstWsFailure)
#include "tst_ws_failure.moc"
