/*
 * Checks the session logic mostly without its screens: how a restore attempt is classified and
 * reported, how a workspace is opened, which server addresses are accepted, and how sign-in waits,
 * locking and session expiry behave. The restore and workspace flows take their steps as
 * callables, so the cases pass in coroutines that succeed, throw or hang, and collect the reported
 * events in m_events. Other cases work on process-wide objects such as the router, the storage,
 * Config and the notifier. They set the state they need first, and several reset it at the end.
 */
#include "../zelvaro_sdk/analytics/fake_analytics_client.h"

#include "Zelvaro/app_routes.h"
#include "api/api_failure.h"
#include "api/config.h"
#include "core/analytics/zel_analytics.h"
#include "core/app_binding.h"
#include "core/auth/auth.h"
#include "core/routing/app_route.h"
#include "core/storage/app_database.h"
#include "core/storage/storage.h"
#include "core/ui/permission_service.h"
#include "core/zelvaro_sdk.h"
#include "providers/async_lock.h"
#include "providers/workspace_flow.h"
#include "providers/zel.h"
#include "screens/auth/auth_server_screen.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QPromise>
#include <QTest>

#include <optional>

using namespace zel;

namespace {
// The message is the same for every failure; the cases tell failures apart by kind and reason.
ApiFailure failure(ApiFailureKind kind, const char *reason)
{
    return ApiFailure(kind, QString::fromLatin1(reason), QStringLiteral("message"));
}

// Runs the event loop until the task ends and gives its value. An exception that leaves the task
// is thrown again here and fails the case.
template <class T> T wait(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}
} // namespace

class TstSessionFlows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        ZelvaroSdk::instance().setAppSettingsForTest(
            AppSettings{QStringLiteral("https://server.test"), QStringLiteral("Zelvaro")});
        // The cases below compare screen paths such as "/settings" and "/auth_server", which need
        // the routes to be installed.
        installAppRoutes();
    }
    // Qt Test calls this before every data row too, so a count of one event holds for each row on
    // its own.
    void init() { m_events.clear(); }

    // One restore attempt: its outcome, the reason it reports and whether the
    // error went to the recorder.
    void restoreClassification_data()
    {
        QTest::addColumn<int>("error"); // -1 none, else an ApiFailureKind; 100 a plain error
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("ok") << -1 << "ok"
                            << "" << false;
        // Only this kind means that the session itself is over. The next three say that the server
        // gave no usable answer now, so the outcome is "unavailable", and none of these four is
        // recorded as an error.
        QTest::newRow("unauthorized") << int(ApiFailureKind::unauthorized) << "expired"
                                      << "notAuthorized" << false;
        QTest::newRow("network") << int(ApiFailureKind::network) << "unavailable"
                                 << "notAuthorized" << false;
        QTest::newRow("timeout") << int(ApiFailureKind::timeout) << "unavailable"
                                 << "notAuthorized" << false;
        QTest::newRow("server") << int(ApiFailureKind::server) << "unavailable"
                                << "notAuthorized" << false;
        // An answer that cannot be used counts as "failed" and goes to the recorder, unlike a
        // server that is merely out of reach.
        QTest::newRow("bad response") << int(ApiFailureKind::badResponse) << "failed"
                                      << "notAuthorized" << true;
        // An error that is no ApiFailure is reported by the name of its type, not by its text
        // "disk".
        QTest::newRow("plain error") << 100 << "failed"
                                     << "runtime_error" << true;
    }
    void restoreClassification()
    {
        QFETCH(int, error);
        QFETCH(QString, outcome);
        QFETCH(QString, reason);
        QFETCH(bool, recorded);
        bool wasRecorded = false;
        bool probed = false;
        ManualClock clock;
        auto probe = [&]() -> QCoro::Task<> {
            probed = true;
            clock.advance(35);
            // Tested before the range check below, which 100 would pass too and then be cast to an
            // ApiFailureKind.
            if (error == 100)
                throw std::runtime_error("disk");
            if (error >= 0)
                throw failure(ApiFailureKind(error), "notAuthorized");
            // Makes the lambda a coroutine even though its other paths only throw; without a co_
            // keyword it would be a plain function that has to return a task.
            co_return;
        };
        // The leading true says that there is a token. An error from the probe does not leave the
        // call: it comes back as the result, and the callback sees it only when it is to be
        // recorded.
        const SessionRestore result = wait(restoreSessionTracked(
            true, [&](std::exception_ptr) { wasRecorded = true; }, probe,
            [this](ZelEvent e) { m_events << e; }, clock));
        QVERIFY(probed);
        QCOMPARE(sessionRestoreName(result), outcome);
        QCOMPARE(wasRecorded, recorded);
        QCOMPARE(m_events.size(), 1);
        QCOMPARE(m_events[0].name, QStringLiteral("session_restore"));
        QCOMPARE(std::get<QString>(*m_events[0].value(QStringLiteral("result"))), outcome);
        // A restore that went well has no "reason" at all, and value() then gives null. The empty
        // text stands for that, so one column serves every row.
        const ZelEventValue *why = m_events[0].value(QStringLiteral("reason"));
        QCOMPARE(why ? std::get<QString>(*why) : QString(), reason);
    }

    void restoreWithoutTokenCallsNothing()
    {
        bool probed = false;
        auto probe = [&]() -> QCoro::Task<> {
            probed = true;
            co_return;
        };
        // With false for the token the probe is skipped, yet the attempt still reports one event.
        const SessionRestore result = wait(restoreSessionTracked(
            false, [](std::exception_ptr) {}, probe, [this](ZelEvent e) { m_events << e; }));
        QCOMPARE(result, SessionRestore::noSession);
        QVERIFY(!probed);
        QCOMPARE(m_events.size(), 1);
        QCOMPARE(m_events[0].parameters.size(), 1); // the result only
    }

    // The stored pieces decide whether a restore has a token at all; without
    // one the server is never asked.
    void restoreWithoutStoredSession()
    {
        Zel &zel = zelNotifier();
        // Stored sessions, selected workspace, site and token are all emptied, since earlier use
        // of the process-wide storage may have left some of them.
        QCoro::waitFor(Storage::db().logout());
        QCoro::waitFor(Storage::selectedWorkspaceDel());
        Config::setCurrentSite(std::nullopt);
        Config::setSessionToken(std::nullopt);
        QCOMPARE(wait(zel.restoreSession()), SessionRestore::noSession);

        // A selected workspace whose server has no stored session.
        QCoro::waitFor(Storage::selectedWorkspaceSet(QStringLiteral("W1"),
                                                     QStringLiteral("https://nowhere.test:8443")));
        // A leftover token must not be used for the selected workspace's server. The restore
        // replaces it with the one stored for that server, and as none is stored the token ends up
        // empty.
        Config::setSessionToken(QStringLiteral("stale"));
        QCOMPARE(wait(zel.restoreSession()), SessionRestore::noSession);
        // The site follows the selected workspace even though no session was found for it.
        QCOMPARE(Config::currentSite().value_or(QString()),
                 QStringLiteral("https://nowhere.test:8443"));
        QCOMPARE(Config::sessionToken().value_or(QString()), QString());

        // An unknown workspace given with its server is selected and kept for the probe.
        QCOMPARE(
            wait(zel.restoreSession(QStringLiteral("W9"), QStringLiteral("https://other.test"))),
            SessionRestore::noSession);
        const auto selected = QCoro::waitFor(Storage::selectedWorkspaceGet());
        QCOMPARE(selected.first, QStringLiteral("W9"));
        QCOMPARE(selected.second, QStringLiteral("https://other.test"));
        QCOMPARE(zel.pendingWorkspaceId(), std::optional<QString>(QStringLiteral("W9")));
        // Without an address an unknown workspace changes nothing.
        QCOMPARE(wait(zel.restoreSession(QStringLiteral("W7"))), SessionRestore::noSession);
        // W7 came without a server address, so the selection made for W9 still stands.
        QCOMPARE(QCoro::waitFor(Storage::selectedWorkspaceGet()).first, QStringLiteral("W9"));
        // The notifier and the storage are shared by the process, so the pending W9 and its
        // selection are taken away for the cases that follow.
        zel.resetForTest();
        QCoro::waitFor(Storage::selectedWorkspaceDel());
    }

    void workspaceFlow_data()
    {
        QTest::addColumn<int>("load"); // 0 workspace, 1 none, 2 notAuthorized, 3 other api, 4 plain
        QTest::addColumn<bool>("realtimeFails");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("realtime");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<bool>("toAuth");
        // The load decides the outcome. A workspace that loads is applied and gives "ok", whatever
        // its socket does.
        QTest::newRow("opened") << 0 << false << "ok"
                                << "ok"
                                << "" << true << false;
        // A socket that fails shows only in the "realtime" value: the workspace is still applied
        // and no reason is given.
        QTest::newRow("realtime down") << 0 << true << "ok"
                                       << "failed"
                                       << "" << true << false;
        // Loading nothing is not an error, so there is no reason. The socket is never tried, which
        // the event calls "skipped".
        QTest::newRow("unknown") << 1 << false << "unknown_workspace"
                                 << "skipped"
                                 << "" << false << false;
        // Of all the failures only this reason leads to the sign-in; "accessDenied" in the next
        // row is an ordinary failure.
        QTest::newRow("not authorized") << 2 << false << "not_authorized"
                                        << "skipped"
                                        << "notAuthorized" << false << true;
        QTest::newRow("api failure") << 3 << false << "failed"
                                     << "skipped"
                                     << "accessDenied" << false << false;
        // An error that is no RpcException is reported as "client", not by its type name as in the
        // restore.
        QTest::newRow("client error") << 4 << false << "failed"
                                      << "skipped"
                                      << "client" << false << false;
    }
    void workspaceFlow()
    {
        QFETCH(int, load);
        QFETCH(bool, realtimeFails);
        QFETCH(QString, outcome);
        QFETCH(QString, realtime);
        QFETCH(QString, reason);
        QFETCH(bool, applied);
        QFETCH(bool, toAuth);
        bool wasApplied = false, wentToAuth = false;
        // The flow is a template over the workspace type, so a plain text can serve as the
        // workspace.
        WorkspaceOpenSteps<QString> steps;
        // The coroutine reads its captures from the lambda object stored in steps, so steps has to
        // live until the flow has ended.
        steps.load = [load]() -> QCoro::Task<std::optional<QString>> {
            switch (load) {
            case 1:
                co_return std::nullopt;
            case 2:
                throw RpcException(QStringLiteral("notAuthorized"), QStringLiteral("no"));
            case 3:
                throw RpcException(QStringLiteral("accessDenied"), QStringLiteral("no"));
            case 4:
                throw std::runtime_error("broken");
            }
            // Reached for 0, which has no case above.
            co_return QStringLiteral("W1");
        };
        steps.connectRealtime = [realtimeFails](const QString &) -> QCoro::Task<> {
            if (realtimeFails)
                throw std::runtime_error("socket");
            co_return;
        };
        // Comparing the text also shows that the loaded value arrives here unchanged.
        steps.apply = [&](const QString &w) { wasApplied = w == QLatin1String("W1"); };
        steps.onNotAuthorized = [&] { wentToAuth = true; };
        const QString result =
            wait(openWorkspaceFlow<QString>(steps, [this](ZelEvent e) { m_events << e; }));
        QCOMPARE(result, outcome);
        QCOMPARE(wasApplied, applied);
        QCOMPARE(wentToAuth, toAuth);
        // The connect step here never suspends, so the event is already in place when the flow
        // ends. The next case holds the socket and has to poll for it.
        QCOMPARE(m_events.size(), 1);
        const ZelEvent &e = m_events[0];
        QCOMPARE(e.name, QStringLiteral("workspace_open"));
        QCOMPARE(std::get<QString>(*e.value(QStringLiteral("result"))), outcome);
        QCOMPARE(std::get<QString>(*e.value(QStringLiteral("realtime"))), realtime);
        // As in the restore, a missing reason gives null and is read as an empty text.
        const ZelEventValue *why = e.value(QStringLiteral("reason"));
        QCOMPARE(why ? std::get<QString>(*why) : QString(), reason);
    }

    // An opened workspace is shown while its socket still connects: the
    // opening ends once it is applied, and its one "workspace_open" follows
    // the socket's first attempt with that attempt's outcome.
    void workspaceShownBeforeItsSocket_data()
    {
        QTest::addColumn<bool>("realtimeFails");
        QTest::addColumn<QString>("realtime");
        QTest::newRow("socket connects") << false << "ok";
        QTest::newRow("socket fails") << true << "failed";
    }
    void workspaceShownBeforeItsSocket()
    {
        QFETCH(bool, realtimeFails);
        QFETCH(QString, realtime);
        // Plays the socket: the connect step waits on this promise's future until the case calls
        // finish(), so the case decides when the first attempt ends.
        QPromise<void> socket;
        socket.start();
        bool wasApplied = false, connectStarted = false;
        WorkspaceOpenSteps<QString> steps;
        steps.load = []() -> QCoro::Task<std::optional<QString>> {
            co_return QStringLiteral("W1");
        };
        QFuture<void> held = socket.future();
        // The future is captured by copy, and awaiting it suspends the step. The failing row
        // throws only after that, as a connection that breaks late would.
        steps.connectRealtime = [&, held, realtimeFails](const QString &) -> QCoro::Task<> {
            connectStarted = true;
            co_await held;
            if (realtimeFails)
                throw std::runtime_error("socket");
        };
        steps.apply = [&](const QString &w) { wasApplied = w == QLatin1String("W1"); };
        steps.onNotAuthorized = [] {};
        std::optional<QString> result;
        // The lambda is kept in a variable because its coroutine uses the captures after each
        // suspension; a temporary would be gone by then.
        auto opening = [&]() -> QCoro::Task<> {
            auto flow = openWorkspaceFlow<QString>(steps, [this](ZelEvent e) { m_events << e; });
            result = co_await std::move(flow);
        };
        auto task = opening();
        // The opening ends while the socket is still held.
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, QStringLiteral("ok"));
        QVERIFY(wasApplied);
        // The attempt began before the opening ended, so the flow starts the socket without
        // waiting for it.
        QVERIFY(connectStarted);
        // The event has to carry the outcome of the attempt, so none may exist while the socket is
        // held.
        QVERIFY(m_events.isEmpty());

        // Lets the connect step go on to its return or its throw, which decides between "ok" and
        // "failed".
        socket.finish();
        wait(std::move(task));
        // Polled, because the connect step may resume only when the event loop runs.
        QTRY_COMPARE(m_events.size(), 1);
        const ZelEvent &e = m_events[0];
        QCOMPARE(e.name, QStringLiteral("workspace_open"));
        QCOMPARE(std::get<QString>(*e.value(QStringLiteral("result"))), QStringLiteral("ok"));
        QCOMPARE(std::get<QString>(*e.value(QStringLiteral("realtime"))), realtime);
    }

    void connectableSite_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("site");
        // Only scheme, host and port are kept: the path "/path" and the query "q=1" are gone from
        // the result.
        QTest::newRow("https") << "https://zel.example.com/path?q=1"
                               << "https://zel.example.com";
        QTest::newRow("https port kept") << "https://zel.example.com:8443/x"
                                         << "https://zel.example.com:8443";
        QTest::newRow("http loopback") << "http://127.0.0.1:9000"
                                       << "http://127.0.0.1:9000";
        QTest::newRow("http localhost") << "http://localhost:9000/"
                                        << "http://localhost:9000";
        QTest::newRow("http ipv6 loopback") << "http://[::1]:9000"
                                            << "http://[::1]:9000";
        QTest::newRow("http elsewhere") << "http://zel.example.com"
                                        << "";
        // An address of the local network is not loopback, so plain http is refused for it as for
        // a public host.
        QTest::newRow("http lan") << "http://192.168.1.4:80"
                                  << "";
        QTest::newRow("other scheme") << "ftp://zel.example.com"
                                      << "";
        // Three slashes leave the host empty, so there is nothing to connect to even though the
        // scheme is right.
        QTest::newRow("no host") << "https:///path"
                                 << "";
    }
    void connectableSite()
    {
        QFETCH(QString, address);
        QFETCH(QString, site);
        // A refused address gives no value, which reads as the empty text of the refused rows.
        QCOMPARE(Zel::connectableSite(QUrl(address)).value_or(QString()), site);
    }

    void bareDomain_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<bool>("accepted");
        // A host with or without a port is accepted. A scheme, path, user name, query or blank
        // makes the text more than a bare domain, and it is refused.
        QTest::newRow("host") << "zel.example.com" << true;
        QTest::newRow("host and port") << "zel.example.com:8443" << true;
        QTest::newRow("ip and port") << "127.0.0.1:4443" << true;
        // The brackets are part of the form, since they keep the colons of the address apart from
        // the one before the port.
        QTest::newRow("ipv6") << "[::1]:4443" << true;
        QTest::newRow("scheme") << "https://zel.example.com" << false;
        QTest::newRow("path") << "zel.example.com/evil" << false;
        QTest::newRow("credentials") << "user@zel.example.com" << false;
        QTest::newRow("query") << "zel.example.com?x=1" << false;
        // 70000 is above 65535, the highest port number, so it is not enough that the port
        // consists of digits.
        QTest::newRow("port too big") << "zel.example.com:70000" << false;
        QTest::newRow("blank") << "zel example.com" << false;
    }
    void bareDomain()
    {
        QFETCH(QString, domain);
        QFETCH(bool, accepted);
        QCOMPARE(AuthServerScreen::isBareDomain(domain), accepted);
    }

    void domainOfTheSite_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("domain");
        // Only the scheme goes; a port stays with its host, and an IPv6 address keeps its
        // brackets.
        QTest::newRow("https") << "https://zel.example.com"
                               << "zel.example.com";
        QTest::newRow("https and port") << "https://zel.example.com:8443"
                                        << "zel.example.com:8443";
        QTest::newRow("plain http loopback") << "http://127.0.0.1:8080"
                                             << "127.0.0.1:8080";
        QTest::newRow("localhost") << "http://localhost:8080"
                                   << "localhost:8080";
        QTest::newRow("ipv6") << "http://[::1]:8080"
                              << "[::1]:8080";
    }
    void domainOfTheSite()
    {
        QFETCH(QString, site);
        QFETCH(QString, domain);
        QCOMPARE(AuthServerScreen::domainOf(site), domain);
        // Ties the two functions together: what domainOf() makes of a site has to pass
        // isBareDomain().
        QVERIFY(AuthServerScreen::isBareDomain(domain));
    }

    // "http" survives the callback only for the loopback site being signed in to.
    void siteAfterTheCallback_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("result");
        QTest::newRow("https same") << "https://zel.example.com"
                                    << "zel.example.com"
                                    << "https://zel.example.com";
        // The domain from the callback decides host and port, and the site signed in to does not
        // override it.
        QTest::newRow("https other") << "https://zel.example.com"
                                     << "other.example.com:4443"
                                     << "https://other.example.com:4443";
        QTest::newRow("http loopback same") << "http://127.0.0.1:8080"
                                            << "127.0.0.1:8080"
                                            << "http://127.0.0.1:8080";
        // The host is compared without regard to case, and the result has it in lower case.
        QTest::newRow("http localhost same") << "http://localhost:8080"
                                             << "LOCALHOST:8080"
                                             << "http://localhost:8080";
        QTest::newRow("http ipv6 same") << "http://[::1]:8080"
                                        << "[::1]:8080"
                                        << "http://[::1]:8080";
        // The port belongs to the comparison: 8081 is not 8080, so the result falls back to https.
        QTest::newRow("http loopback other port") << "http://127.0.0.1:8080"
                                                  << "127.0.0.1:8081"
                                                  << "https://127.0.0.1:8081";
        // Both names mean this machine, but they are compared as written and not resolved, so they
        // count as different.
        QTest::newRow("http loopback other loopback name") << "http://127.0.0.1:8080"
                                                           << "localhost:8080"
                                                           << "https://localhost:8080";
        QTest::newRow("http loopback to remote") << "http://127.0.0.1:8080"
                                                 << "evil.example.com"
                                                 << "https://evil.example.com";
        // The same domain is not enough: the host is not loopback, so http turns into https.
        QTest::newRow("http remote site") << "http://zel.example.com"
                                          << "zel.example.com"
                                          << "https://zel.example.com";
        // A loopback site that already used https is not turned into http.
        QTest::newRow("https loopback same") << "https://127.0.0.1:8443"
                                             << "127.0.0.1:8443"
                                             << "https://127.0.0.1:8443";
    }
    void siteAfterTheCallback()
    {
        QFETCH(QString, site);
        QFETCH(QString, domain);
        QFETCH(QString, result);
        QCOMPARE(AuthServerScreen::siteAfterCallback(site, domain), result);
    }

    void loginFailureStages()
    {
        // Takes the exception by value, so its exact type is what the pointer holds and what the
        // functions under test can tell apart.
        auto ptr = [](auto e) { return std::make_exception_ptr(e); };
        const auto cancelled =
            ptr(PlatformException(QStringLiteral("CANCELED"), QStringLiteral("x")));
        // The same exception gives two stages, so the flag decides first. With false the failure
        // belongs to creating the redirect, even when the error says "CANCELED".
        QCOMPARE(loginFailureStage(cancelled, false), QStringLiteral("redirect_create"));
        QCOMPARE(loginFailureStage(cancelled, true), QStringLiteral("canceled"));
        // With true, an error other than the cancellation falls under "authenticate".
        QCOMPARE(loginFailureStage(ptr(std::runtime_error("bind")), true),
                 QStringLiteral("authenticate"));
        // For an RpcException the reason is its code, even with an empty message; any other error
        // gives its type name.
        QCOMPARE(loginFailureReason(ptr(RpcException(QStringLiteral("badTmpsid"), QString()))),
                 QStringLiteral("badTmpsid"));
        QCOMPARE(loginFailureReason(ptr(std::runtime_error("x"))), QStringLiteral("runtime_error"));
    }

    // A replaced sign-in wait is released as not signed in; the newest one
    // completes once, and a second complete does nothing.
    void signInWaiters()
    {
        Auth &auth = Auth::instance();
        auth.resetForTest();
        std::optional<bool> first, second;
        // The lambda captures nothing, and its arguments are copied into the coroutine, so the
        // tasks depend only on the variables they write to.
        auto run = [](std::optional<bool> *out, bool wait) -> QCoro::Task<> {
            *out = co_await Auth::instance().start(wait);
        };
        auto t1 = run(&first, true);
        QVERIFY(!first);
        // The second start takes the place of the first, whose wait then ends with false. Nobody
        // is left waiting for a sign-in that can no longer reach them.
        auto t2 = run(&second, true);
        QTRY_VERIFY(first.has_value());
        QCOMPARE(*first, false);
        // Releasing the replaced wait must not release the new one, which goes on until
        // complete().
        QVERIFY(!second);
        auth.complete();
        QTRY_VERIFY(second.has_value());
        QCOMPARE(*second, true);
        // complete() has used up the waiter, so the call below finds none to resume.
        QVERIFY(!auth.hasPendingWaiter());
        auth.complete();
        // Starting the sign-in brought the router here, and neither complete() moves it away.
        QCOMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/auth_server"));
    }

    void startSetsSiteWithEmptyToken()
    {
        Config::setSessionToken(QStringLiteral("old"));
        // With false the call does not wait for the sign-in to finish, so it returns here without
        // a complete().
        wait(Auth::instance().start(false, QStringLiteral("https://other.test:8443")));
        QCOMPARE(Config::currentSite(),
                 std::optional<QString>(QStringLiteral("https://other.test:8443")));
        // The token "old" was set before the site changed and must not be carried over to the new
        // one.
        QCOMPARE(Config::sessionToken().value_or(QString()), QString());
    }

    // Restores never overlap: the second waits and then runs in full.
    void lockSerializes()
    {
        AsyncLock lock;
        QStringList order;
        // The name is taken by value because the coroutine still needs it after the timer, when
        // the caller's temporary is gone.
        auto job = [&](QString name, int ms) -> QCoro::Task<> {
            // The guard holds the lock until the coroutine ends, so both entries of a job are
            // written under it.
            AsyncLock::Guard guard = co_await lock.acquire();
            order << name + QStringLiteral(" in");
            QTimer timer;
            timer.start(ms);
            co_await timer;
            order << name + QStringLiteral(" out");
        };
        auto a = job(QStringLiteral("a"), 30);
        auto b = job(QStringLiteral("b"), 1);
        auto c = job(QStringLiteral("c"), 1);
        // The first job ran straight up to its timer and holds the lock, so the other two are
        // already queued.
        QCOMPARE(lock.waiting(), 2);
        QTRY_COMPARE(order.size(), 6);
        // The first job takes 30 ms and the others 1 ms each, so without the lock "b in" would
        // come before "a out". The waiting jobs also get their turn in the order in which they
        // asked.
        QCOMPARE(order, (QStringList{"a in", "a out", "b in", "b out", "c in", "c out"}));
        // The last job adds its final entry and ends in the same step, so its guard is gone by the
        // time all six entries are seen.
        QVERIFY(!lock.isLocked());
    }

    void permissionsAreGranted()
    {
        // Each request has to come back as granted without any answer from a user, and the
        // combined request only has to end.
        QCOMPARE(wait(PermissionService::microphone()), PermissionStatus::granted);
        QCOMPARE(wait(PermissionService::notification()), PermissionStatus::granted);
        QCOMPARE(wait(PermissionService::photos()), PermissionStatus::granted);
        wait(PermissionService::requestAllForApp());
    }

    void expiryHook()
    {
        Zel &zel = zelNotifier();
        // Starts away from the sign-in screen, so that a move there, or its absence, can be seen
        // in the path.
        ZelRouter::instance().go(QStringLiteral("/settings"));
        zel.setStateForTest(ZelState{});
        QVERIFY(!zel.onSessionExpired()); // nobody signed in
        // From here on the state has a user, so the refusal that follows comes from the call and
        // not from a missing sign-in.
        zel.setStateForTest(ZelState{ZelUser{}, std::nullopt});
        bool inCall = true;
        // The callback reads inCall by reference, so changing the variable below ends the call
        // without setting a new callback.
        zel.setCallActive([&] { return inCall; });
        QVERIFY(!zel.onSessionExpired());
        // A refused expiry leaves the screen as it was, so a running call is not interrupted.
        QCOMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/settings"));
        inCall = false;
        // With the call over, the same request is accepted: it returns true and the router goes to
        // the sign-in.
        QVERIFY(zel.onSessionExpired());
        QCOMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/auth_server"));
        zel.resetForTest();
    }

private:
    QList<ZelEvent> m_events;
};

QTEST_MAIN(TstSessionFlows)
#include "tst_session_flows.moc"
