/*
 * Exercises a loopback HTTP server that waits for a browser to come back with a sign-in result,
 * partly through its static checks and partly over real sockets. listen() comes first: it draws a
 * port and a fresh state value. authenticate() then opens the browser and suspends until a valid
 * callback, the timeout, cancel() or a browser failure ends the wait. The helper coroutine of the
 * same name turns that end into an Outcome, which stays unset while the wait goes on. Client and
 * server share one thread, so the request helper spins an event loop to let both make progress.
 */
#include "app_localizations.h"
#include "core/app_binding.h"
#include "screens/auth/web_auth_server.h"
#include "zel_l10n.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace zel;

namespace {
// Sends a raw request to the loopback server while the event loop runs, and
// returns the whole reply, or "no connection".
QByteArray request(quint16 port, const QByteArray &raw,
                   const QHostAddress &to = QHostAddress::LocalHost)
{
    QTcpSocket socket;
    QByteArray reply;
    // Tells a refused connection from a server that accepted and sent nothing, which would both
    // leave the reply empty.
    bool connected = false;
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { reply += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::connected, [&] {
        connected = true;
        socket.write(raw);
    });
    // The end of the reply is recognised by the server closing the connection; no Content-Length
    // is parsed.
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    // Keeps a silent server from hanging the test. With the loop as context object, the timer's
    // call is dropped once the loop is gone.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    socket.connectToHost(to, port);
    loop.exec();
    // Collects bytes that arrived with the close and were not yet taken by the readyRead handler.
    reply += socket.readAll();
    return connected ? reply : QByteArray("no connection");
}

// Reports success without opening anything, so the wait goes on until the test ends it.
QCoro::Task<bool> openedBrowser(QString)
{
    co_return true;
}

// The target goes out exactly as given, without encoding, so tests control each byte. The blank
// line at the end completes the request.
QByteArray get(const QByteArray &target, const QByteArray &host)
{
    return "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
}

// Holds either the callback address or the error code. On failure the address stays empty.
struct Outcome
{
    std::optional<QString> address;
    QString error;
};

// The result is assigned in one step at the very end, so has_value() on the output means the wait
// is over. Both pointers are used after suspension and must outlive the task. Exceptions other
// than PlatformException are not turned into an Outcome.
QCoro::Task<> authenticate(WebAuthServer *server, QString url, std::optional<Outcome> *out)
{
    Outcome outcome;
    try {
        outcome.address = co_await server->authenticate(url);
    } catch (const PlatformException &e) {
        outcome.error = e.code;
    }
    *out = outcome;
}
} // namespace

class TstWebAuthServer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A callback is a GET for a path on this server that has a tmpsid parameter, sent with a
    // loopback Host that names the exact port. Each refused row breaks one of these conditions.
    void isCallback_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("callback") << QByteArray("GET") << QByteArray("/?domain=a&tmpsid=T")
                                  << QByteArray("localhost:4321") << true;
        QTest::newRow("ipv4 host") << QByteArray("GET") << QByteArray("/?tmpsid=T")
                                   << QByteArray("127.0.0.1:4321") << true;
        QTest::newRow("ipv6 host")
            << QByteArray("GET") << QByteArray("/?tmpsid=T") << QByteArray("[::1]:4321") << true;
        // Presence of the parameter is what counts here; its value may be empty.
        QTest::newRow("empty tmpsid")
            << QByteArray("GET") << QByteArray("/?tmpsid=") << QByteArray("localhost:4321") << true;
        QTest::newRow("site icon") << QByteArray("GET") << QByteArray("/favicon.ico")
                                   << QByteArray("localhost:4321") << false;
        QTest::newRow("no tmpsid") << QByteArray("GET") << QByteArray("/?domain=a")
                                   << QByteArray("localhost:4321") << false;
        QTest::newRow("post") << QByteArray("POST") << QByteArray("/?tmpsid=T")
                              << QByteArray("localhost:4321") << false;
        QTest::newRow("foreign host") << QByteArray("GET") << QByteArray("/?tmpsid=T")
                                      << QByteArray("evil.example:4321") << false;
        // The host name must match as a whole: starting with "localhost" is not enough.
        QTest::newRow("rebinding") << QByteArray("GET") << QByteArray("/?tmpsid=T")
                                   << QByteArray("localhost.evil.example:4321") << false;
        QTest::newRow("other port") << QByteArray("GET") << QByteArray("/?tmpsid=T")
                                    << QByteArray("localhost:4322") << false;
        // A Host without a port is not completed with a default; it is refused.
        QTest::newRow("no port") << QByteArray("GET") << QByteArray("/?tmpsid=T")
                                 << QByteArray("localhost") << false;
        QTest::newRow("absolute target") << QByteArray("GET") << QByteArray("http://evil/?tmpsid=T")
                                         << QByteArray("localhost:4321") << false;
    }
    void isCallback()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, host);
        QFETCH(bool, accepted);
        // Without a fifth argument the state is not looked at. The port is just a number to
        // compare with, so no socket is opened.
        QCOMPARE(WebAuthServer::isCallback(method, target, host, 4321), accepted);
    }

    // The callback of this wait carries its state back, once and unchanged.
    void callbackCarriesTheState_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<bool>("accepted");
        // The same literal is passed as the expected state in callbackCarriesTheState(), so the
        // two must be changed together.
        const QByteArray state = "c3RhdGUtb2YtdGhpcy13YWl0";
        QTest::newRow("right state")
            << QByteArray("/?domain=a&state=" + state + "&tmpsid=T") << true;
        QTest::newRow("no state") << QByteArray("/?domain=a&tmpsid=T") << false;
        QTest::newRow("empty state") << QByteArray("/?state=&tmpsid=T") << false;
        // Differs from the right state in the last character alone, so a comparison that stops
        // early would let it through.
        QTest::newRow("wrong state")
            << QByteArray("/?state=c3RhdGUtb2YtdGhpcy13YWl1&tmpsid=T") << false;
        QTest::newRow("prefix of the state")
            << QByteArray("/?state=" + state.left(state.size() - 1) + "&tmpsid=T") << false;
        QTest::newRow("longer state") << QByteArray("/?state=" + state + "A&tmpsid=T") << false;
        // A repeated state is refused even though the first one is right, so the result never
        // depends on which copy a parser picks.
        QTest::newRow("state twice")
            << QByteArray("/?state=" + state + "&state=x&tmpsid=T") << false;
        QTest::newRow("state without tmpsid") << QByteArray("/?state=" + state) << false;
    }
    void callbackCarriesTheState()
    {
        QFETCH(QByteArray, target);
        QFETCH(bool, accepted);
        QCOMPARE(WebAuthServer::isCallback("GET", target, "localhost:4321", 4321,
                                           "c3RhdGUtb2YtdGhpcy13YWl0"),
                 accepted);
        // A server that has not drawn a state accepts no callback at all.
        QVERIFY(!WebAuthServer::isCallback("GET", target, "localhost:4321", 4321, QByteArray()));
    }

    // Differences in the last byte, in the first byte and in the length are covered; timing is not
    // measured. Two empty arrays are equal, which is why isCallback() has to refuse an undrawn
    // state separately: otherwise "/?state=&tmpsid=T" would match it.
    void constantTimeEquality()
    {
        QVERIFY(WebAuthServer::constantTimeEquals("abc", "abc"));
        QVERIFY(WebAuthServer::constantTimeEquals(QByteArray(), QByteArray()));
        QVERIFY(!WebAuthServer::constantTimeEquals("abc", "abd"));
        QVERIFY(!WebAuthServer::constantTimeEquals("abc", "xbc"));
        QVERIFY(!WebAuthServer::constantTimeEquals("abc", "abcd"));
        QVERIFY(!WebAuthServer::constantTimeEquals("abc", QByteArray()));
    }

    // Each wait draws its own state of random bits.
    void everyWaitHasAFreshState()
    {
        WebAuthServer server;
        // No state exists until listen() draws one.
        QVERIFY(server.state().isEmpty());
        QSet<QString> seen;
        for (int i = 0; i < 4; ++i) {
            // Called again on the same server, listen() has to replace the earlier state.
            server.listen();
            const QString state = server.state();
            // By default Qt skips characters outside the alphabet while decoding. The abort flag
            // makes them an error, so the check below fails if the state has a stray character.
            const auto decoded = QByteArray::fromBase64Encoding(
                state.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals |
                                      QByteArray::AbortOnBase64DecodingErrors);
            QVERIFY(decoded);
            // At least 128 random bits.
            QVERIFY(decoded.decoded.size() >= 16);
            // Safe in a query as it is: nothing to encode.
            QCOMPARE(QString::fromLatin1(QUrl::toPercentEncoding(state)), state);
            seen.insert(state);
        }
        // A set drops duplicates, so four entries mean that the four states all differ.
        QCOMPARE(seen.size(), 4);
    }

    void landingPageInEveryScript_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
        QTest::newRow("ja") << "ja";
        QTest::newRow("zh_Hant") << "zh_Hant";
    }
    void landingPageInEveryScript()
    {
        QFETCH(QString, locale);
        // The tag lookup is dereferenced unchecked, so a row may name only a tag that fromTag()
        // knows.
        const AppLocalizations &l10n = ZelL10n::of(*ZelL10n::fromTag(locale));
        const QByteArray page = WebAuthServer::landingPage(l10n);
        const QString text = QString::fromUtf8(page);
        QVERIFY(text.startsWith(QStringLiteral("<!DOCTYPE html>")));
        QVERIFY(text.contains(QStringLiteral("<meta charset=\"utf-8\">")));
        // The page is HTML, so texts are compared in their escaped form; a translation with "&"
        // would not be found otherwise.
        QVERIFY(text.contains(QStringLiteral("<title>") + l10n.authLandingTitle().toHtmlEscaped() +
                              QStringLiteral("</title>")));
        QVERIFY(text.contains(QStringLiteral("id=\"text\"")));
        // Just the part before the first line break is searched for, as the page need not keep the
        // break as a plain newline.
        QVERIFY(
            text.contains(l10n.authLandingText().section(QLatin1Char('\n'), 0, 0).toHtmlEscaped()));
        QCOMPARE(QString::fromUtf8(text.toUtf8()), text); // valid UTF-8 round trip
        QVERIFY(text.contains(QStringLiteral("window.close()")));
    }

    void takenPortIsDrawnAgain()
    {
        // This listener holds its port for the whole test, which makes binding to it fail.
        QTcpServer blocker;
        QVERIFY(blocker.listen(QHostAddress::LocalHost, 0));
        const quint16 taken = blocker.serverPort();
        WebAuthServer server;
        QList<quint16> draws{taken, taken, quint16(0), 3000};
        // The drawn ports come from the test; the blocked one is skipped.
        QTcpServer probe;
        // The system picks a free port, and closing the probe releases it so that the server can
        // bind it as the third draw.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 freePort = probe.serverPort();
        probe.close();
        draws = {taken, taken, freePort};
        int index = 0;
        // Past the end of the list the source answers with the blocked port, so an extra draw
        // could not succeed by chance.
        server.setPortSource([&] { return draws.value(index++, taken); });
        // The system may choose a port lower than the server's own minimum; the test is then
        // skipped, not failed.
        if (freePort < WebAuthServer::kPortMin || taken < WebAuthServer::kPortMin)
            QSKIP("the system handed out a port below the sign-in range");
        QCOMPARE(server.listen(), freePort);
        // Two draws hit the blocked port and the third is free, so exactly three are used.
        QCOMPARE(index, 3);
        QCOMPARE(server.callbackBase(),
                 QStringLiteral("http://localhost:") + QString::number(freePort));
    }

    void noFreePortFails()
    {
        QTcpServer blocker;
        QVERIFY(blocker.listen(QHostAddress::LocalHost, 0));
        const quint16 taken = blocker.serverPort();
        if (taken < WebAuthServer::kPortMin)
            QSKIP("the system handed out a port below the sign-in range");
        WebAuthServer server;
        int draws = 0;
        // The source offers the blocked port each time, so listen() uses up its attempts and
        // throws. The count shows that it stops at kBindAttempts and does not loop on.
        server.setPortSource([&] {
            ++draws;
            return taken;
        });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, server.listen());
        QCOMPARE(draws, WebAuthServer::kBindAttempts);
    }

    // Foreign requests get 404 and the wait goes on; the callback ends it.
    void waitsForTheCallback()
    {
        WebAuthServer server;
        QString opened;
        bool raised = false;
        server.setOpenBrowser([&](QString url) -> QCoro::Task<bool> {
            opened = url;
            co_return true;
        });
        server.setRaiseWindow([&] { raised = true; });
        const quint16 port = server.listen();
        QVERIFY(port >= WebAuthServer::kPortMin && port <= WebAuthServer::kPortMax);
        std::optional<Outcome> outcome;
        auto task = authenticate(&server, QStringLiteral("https://server.test/signin"), &outcome);
        // No event loop has run since the call, so authenticate() must reach the browser hook
        // before it first suspends.
        QCOMPARE(opened, QStringLiteral("https://server.test/signin"));
        const QByteArray hostHeader = "localhost:" + QByteArray::number(port);
        QVERIFY(request(port, get("/favicon.ico", hostHeader)).startsWith("HTTP/1.1 404"));
        QVERIFY(request(port, get("/?tmpsid=T", "evil.example:" + QByteArray::number(port)))
                    .startsWith("HTTP/1.1 404"));
        QVERIFY(request(port, "POST /?tmpsid=T HTTP/1.1\r\nHost: " + hostHeader + "\r\n\r\n")
                    .startsWith("HTTP/1.1 404"));
        // A page that found the port cannot sign the client in: without this
        // wait's state, or with another one, its callback is refused.
        QSignalSpy refused(&server, &WebAuthServer::refused);
        QVERIFY(request(port, get("/?domain=evil.example&tmpsid=T0", hostHeader))
                    .startsWith("HTTP/1.1 404"));
        QVERIFY(request(port, get("/?domain=evil.example&state=guess&tmpsid=T0", hostHeader))
                    .startsWith("HTTP/1.1 404"));
        // The spy was attached after the three earlier refusals, so it counts the two requests
        // with a missing or wrong state.
        QCOMPARE(refused.size(), 2);
        QVERIFY(!outcome);
        QVERIFY(server.isListening());
        // The state can go into the query unencoded, as everyWaitHasAFreshState() checks.
        const QByteArray state = server.state().toLatin1();
        const QByteArray reply =
            request(port, get("/?domain=d&state=" + state + "&tmpsid=T1", hostHeader));
        QVERIFY(reply.startsWith("HTTP/1.1 200"));
        QVERIFY(reply.contains("Content-Type: text/html"));
        // The reply can reach the client before the waiting coroutine has resumed, so the event
        // loop is run until the outcome is there.
        QTRY_VERIFY(outcome.has_value());
        // The address is the full URL, put together from the host and the untouched target, so the
        // caller can read its parameters from it.
        QCOMPARE(outcome->address.value_or(QString()),
                 QStringLiteral("http://") + QString::fromLatin1(hostHeader) +
                     QStringLiteral("/?domain=d&state=") + QString::fromLatin1(state) +
                     QStringLiteral("&tmpsid=T1"));
        QVERIFY(raised);
        QVERIFY(!server.isListening());
        // The port closes with the first accepted callback, so the same state cannot be used a
        // second time.
        QCOMPARE(request(port, get("/?state=" + state + "&tmpsid=T2", hostHeader)),
                 QByteArray("no connection"));
    }

    void timesOutAfterTenMinutes()
    {
        // Time moves only through advance(), so ten minutes pass at once. The clock is declared
        // before the server and thus destroyed after it.
        ManualClock clock;
        WebAuthServer server;
        server.setClock(&clock);
        server.setOpenBrowser(openedBrowser);
        bool raised = false;
        server.setRaiseWindow([&] { raised = true; });
        server.listen();
        std::optional<Outcome> outcome;
        auto task = authenticate(&server, QStringLiteral("https://server.test/signin"), &outcome);
        // One millisecond short of the limit must not end the wait. Pending events are processed
        // first, so an outcome already on its way would show up in the check.
        clock.advance(WebAuthServer::kTimeoutMs - 1);
        QCoreApplication::processEvents();
        QVERIFY(!outcome);
        clock.advance(1);
        QTRY_VERIFY(outcome.has_value());
        QCOMPARE(outcome->error, QStringLiteral("CANCELED"));
        QVERIFY(!outcome->address);
        // The window is brought forward for a successful callback, not for a wait that ran out.
        QVERIFY(!raised);
    }

    // A browser that cannot be opened ends the wait at once: nothing could
    // call back, and the port is closed again.
    void browserThatCannotOpenEndsTheWait()
    {
        ManualClock clock;
        WebAuthServer server;
        server.setClock(&clock);
        int asked = 0;
        // False stands for a browser that could not be started; the counter shows that no second
        // try is made.
        server.setOpenBrowser([&asked](QString) -> QCoro::Task<bool> {
            ++asked;
            co_return false;
        });
        bool raised = false;
        server.setRaiseWindow([&] { raised = true; });
        const quint16 port = server.listen();
        std::optional<Outcome> outcome;
        auto task = authenticate(&server, QStringLiteral("https://server.test/signin"), &outcome);
        QTRY_VERIFY(outcome.has_value());
        QCOMPARE(asked, 1);
        QCOMPARE(outcome->error, QStringLiteral("BROWSER_UNAVAILABLE"));
        QVERIFY(!outcome->address);
        QVERIFY(!raised);
        QVERIFY(!server.isListening());
        // The timeout must be taken off the clock as well, or it would fire for a wait that has
        // already ended.
        QCOMPARE(clock.pendingTimers(), 0);
        QCOMPARE(request(port, get("/?tmpsid=T", "localhost:" + QByteArray::number(port))),
                 QByteArray("no connection"));
    }

    void oversizedRequestIsRefused()
    {
        WebAuthServer server;
        server.setOpenBrowser(openedBrowser);
        const quint16 port = server.listen();
        std::optional<Outcome> outcome;
        auto task = authenticate(&server, QStringLiteral("https://server.test"), &outcome);
        // The header value alone fills the limit, so the request line and the header name push the
        // total over it.
        const QByteArray big =
            "GET /?tmpsid=T HTTP/1.1\r\nX: " + QByteArray(WebAuthServer::kMaxRequestBytes, 'a') +
            "\r\n\r\n";
        QVERIFY(request(port, big).startsWith("HTTP/1.1 431"));
        // An oversized request is answered with 431 but does not end the wait, so cancel() is
        // needed to finish it. It gives the same code as the timeout.
        QVERIFY(server.isListening());
        server.cancel();
        QTRY_VERIFY(outcome.has_value());
        QCOMPARE(outcome->error, QStringLiteral("CANCELED"));
    }
};

// QTEST_MAIN creates the application object that the event loops, timers and sockets of these
// tests rely on.
QTEST_MAIN(TstWebAuthServer)
#include "tst_web_auth_server.moc"
