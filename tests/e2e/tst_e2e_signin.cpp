/*
 * Runs the desktop client inside the test process against local development servers and takes it
 * through sign-in, restore, workspace switching, sign-out and analytics. The browser part is
 * played by a separate program that is steered through environment variables and reports through a
 * log file. Each test drives the client by clicks, routes or coroutines, then polls the router
 * path, the provider state, the storage, the captured events or that log until the expected result
 * shows. The servers, the engine, the storage and both logs are shared by the whole run, and Qt
 * Test calls the slots in the order they are declared. Many tests start from the session or
 * selection the previous one left, so moving or skipping one can break those after it.
 */
#include "../zelvaro_sdk/analytics/fake_analytics_client.h"
#include "dev_server_fixture.h"

#include "Zelvaro/zel_root_view.h"
#include "api/config.h"
#include "core/analytics/capture_client.h"
#include "core/analytics/zel_analytics.h"
#include "core/app_binding.h"
#include "core/auth/auth.h"
#include "core/routing/app_route.h"
#include "core/storage/app_database.h"
#include "core/storage/storage.h"
#include "core/zelvaro_sdk.h"
#include "engine/engine.h"
#include "engine/engine_project.h"
#include "plugin_registrant.h"
#include "providers/zel.h"
#include "screens/auth/auth_server_screen.h"
#include "screens/auth/auth_splash.h"
#include "screens/init/init_screen.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

using namespace zel;

namespace {
// Upper limit in milliseconds for one wait, here 40 s. The waits poll and go on as soon as their
// condition holds, so a large value costs time only when a test fails.
constexpr int kFlowMs = 40000;

// The router's page is the UpdateGate wrapped around the screen, so the screen is one step further
// in. The result is null while another page is shown, so polling conditions test it before calling
// into it.
InitScreen *initScreen()
{
    auto *gate = qobject_cast<UpdateGate *>(ZelRouter::instance().currentPage());
    return gate ? qobject_cast<InitScreen *>(gate->page()) : nullptr;
}

// Sets the flag once the switch has finished, so that a test can poll it while the event loop
// keeps running. The flag belongs to the caller and has to outlive the coroutine.
QCoro::Task<> runSwitch(ZelWorkspace workspace, bool *done)
{
    co_await switchWorkspace(nullptr, workspace);
    *done = true;
}

// Same pattern as runSwitch: the flag turns true only after logout() has completed.
QCoro::Task<> runLogout(bool *done)
{
    co_await zelNotifier().logout();
    *done = true;
}

// What the connect dialog does with an address the user typed.
QCoro::Task<> runConnect(QUrl address, bool *done, bool *signedIn)
{
    *signedIn = co_await zelNotifier().connectNewHost(address);
    *done = true;
}

// The return address the client handed to the server's "auth/redirect/create".
QUrl lastReturnAddress(zeldev::DevServerFixture &server)
{
    // Asks the server for its own record of requests, so the address is the one that really
    // arrived there, not the one the client believes it sent.
    const zeldev::HttpResult r =
        zeldev::TestClient(server).send("GET", QStringLiteral("/_test/requests"));
    // The loop does not stop at the first match: a later request overwrites an earlier one, which
    // leaves the latest attempt. With no such request the address stays empty.
    QUrl found;
    for (const zeldev::Json &request : r.json["list"]) {
        if (request.value("method", std::string()) == "auth/redirect/create")
            found = QUrl(QString::fromStdString(request["params"].value("returnUrl", "")));
    }
    return found;
}
} // namespace

// State handed from test to test includes the selected workspace (ws-north after the switching
// tests, none after the expired session), the stored sessions, and the automatic sign-in user set
// on each server.
class TstE2eSignIn : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The environment, the default site and the analytics client are in place before the engine is
    // created and before any test builds the root view, so the first start already sees them.
    void initTestCase()
    {
        m_server = std::make_unique<zeldev::DevServerFixture>();
        QVERIFY2(m_server->ok(), qPrintable(m_server->error()));
        m_second = std::make_unique<zeldev::DevServerFixture>();
        QVERIFY2(m_second->ok(), qPrintable(m_second->error()));
        // Serves plain http, as plainHttpLoopbackSiteKeepsItsScheme checks, so it adds nothing to
        // the certificate bundle below.
        m_plain = std::make_unique<zeldev::DevServerFixture>(true, QStringLiteral("demo"), true);
        QVERIFY2(m_plain->ok(), qPrintable(m_plain->error()));
        // The client trusts one extra certificate file: both servers' go into it.
        QFile bundle(m_dir.filePath(QStringLiteral("ca.pem")));
        QVERIFY(bundle.open(QIODevice::WriteOnly));
        for (const QString &pem : {m_server->server().caPath(), m_second->server().caPath()}) {
            QFile f(pem);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The extra newline keeps the END line of one certificate apart from the BEGIN line of
            // the next, even when a file does not end in a newline.
            bundle.write(f.readAll() + '\n');
        }
        // Closing writes out what is still buffered; the file has to be complete before anyone
        // reads it through the variable set next.
        bundle.close();
        // The test browser is a child process and inherits this variable, so it accepts the same
        // servers as the client.
        qputenv("ZELVARO_EXTRA_CA", bundle.fileName().toLocal8Bit());
        // The browser is the test's own only in the desktop its ctest command
        // makes; run alone, the machine's browser would open.
        QVERIFY2(qEnvironmentVariable("BROWSER") == QLatin1String(TEST_BROWSER_PATH),
                 "run through ctest: with_test_browser.sh registers the test browser");
        m_browserLog = m_dir.filePath(QStringLiteral("browser.log"));
        qputenv("ZEL_TEST_BROWSER_LOG", m_browserLog.toLocal8Bit());
        // With a user set here the server's sign-in page redirects at once instead of waiting for
        // someone to fill it in. User 1 is the default for the tests on this server.
        zeldev::TestClient(*m_server).control(QStringLiteral("/_test/signin/auto"),
                                              zeldev::Json{{"userId", 1}});
        ZelvaroSdk::instance().setAppSettingsForTest(
            AppSettings{m_server->site(), QStringLiteral("Zelvaro")});
        // The fake appends to m_events, where tests look up whole lines such as "capture
        // login_started".
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_events));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
        m_engine = std::make_unique<engine::Engine>(engine::EngineProject::fromDataFolder());
        RegisterAllPlugins(m_engine.get());
        AppBinding::ensureInitialized(m_engine.get());
    }
    void cleanupTestCase()
    {
        // Taken down in reverse of the set-up: first the view, then the binding lets go of the
        // engine, and only then is the engine destroyed, so nothing is left pointing at it.
        m_root.reset();
        AppBinding::ensureInitialized(nullptr);
        m_engine.reset();
    }

    // No program can show the sign-in page: the attempt ends at once with
    // the sign-in's failure path, back at the start screen. This runs first,
    // before anything opened the browser: Qt keeps the opener it found for
    // the rest of the process.
    void noUrlOpenerEndsTheAttemptAtOnce()
    {
        // An empty directory as the whole PATH, together with the unset BROWSER, leaves no program
        // to be found that could open an address.
        QTemporaryDir emptyBin;
        QVERIFY(emptyBin.isValid());
        const QByteArray path = qgetenv("PATH");
        const QByteArray browser = qgetenv("BROWSER");
        qputenv("PATH", emptyBin.path().toLocal8Bit());
        qunsetenv("BROWSER");
        // A failing check returns from the slot early, so the restore hangs on the scope. Without
        // it each later sign-in would also find no browser.
        const auto restore = qScopeGuard([path, browser] {
            qputenv("PATH", path);
            qputenv("BROWSER", browser);
        });
        startApp();
        m_events.clear();
        QVERIFY(clickSignIn());
        // The client reports the failure in its events, and the exact stage and reason are
        // matched, so a failure at another step does not pass.
        QTRY_VERIFY_WITH_TIMEOUT(
            m_events.contains(
                QStringLiteral("capture login_failed stage=authenticate,reason=PlatformException")),
            kFlowMs);
        QVERIFY(m_events.contains(QStringLiteral(
            "capture url_launch_failed scheme=https,surface=auth_sso,result=refused")));
        QTRY_VERIFY_WITH_TIMEOUT(initScreen() && initScreen()->signInOffered(), kFlowMs);
        QCOMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/"));
        // The log file does not exist until the test browser first runs, and a missing file reads
        // as an empty list.
        QVERIFY(browserLog().isEmpty());
    }

    // Follows one complete sign-in, then compares the token in use with the one stored for the
    // site. The session stored here is what the next tests build on.
    void firstSignInGoesHome()
    {
        startApp();
        QVERIFY(clickSignIn());
        // A first sign-in has no workspace selected: home sends the user on to
        // the workspace picker.
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/workspaces"),
                                  kFlowMs);
        QVERIFY(!zelNotifier().state().workspace.has_value());
        QCOMPARE(zelNotifier().state().user->id, 1);
        const auto session = QCoro::waitFor(Storage::db().getSessionBySite(m_server->site()));
        QVERIFY(session.has_value());
        QCOMPARE(Config::sessionToken().value_or(QString()), session->token);
        const QStringList log = browserLog();
        QVERIFY(log.contains(QStringLiteral("open /auth/signin")));
        // The callback address has the path "/", so this line shows that the client's own listener
        // received the browser and answered 200.
        QVERIFY(log.contains(QStringLiteral("GET / 200")));
        QVERIFY(m_events.contains(QStringLiteral("capture login_started")));
    }

    // Switches twice, so the second round also covers leaving a selected workspace. It ends on
    // ws-north, which the restart tests below expect.
    void switchingWorkspaces()
    {
        for (const char *id : {"ws-acme", "ws-north"}) {
            bool done = false;
            ZelWorkspace workspace;
            workspace.id = QString::fromLatin1(id);
            workspace.zelUrl = m_server->site();
            auto task = runSwitch(workspace, &done);
            QTRY_VERIFY_WITH_TIMEOUT(done, kFlowMs);
            QCOMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/home"));
            QVERIFY(zelNotifier().state().workspace.has_value());
            QCOMPARE(zelNotifier().state().workspace->id, workspace.id);
            // The selection is stored as a pair of workspace id and site; both halves are checked
            // because a restart needs the site to find the session.
            const auto selected = QCoro::waitFor(Storage::selectedWorkspaceGet());
            QCOMPARE(selected.first, workspace.id);
            QCOMPARE(selected.second, m_server->site());
        }
    }

    // A pre-selected identifier that begins only one stored workspace selects it.
    void restoreWithPrefixSelectsTheWorkspace()
    {
        // "ws-ac" begins "ws-acme" but not "ws-north", so the match is unambiguous. The second
        // call passes a full identifier and puts ws-north back for the following tests.
        const bool ok = QCoro::waitFor(zelNotifier().auth(QStringLiteral("ws-ac")));
        QVERIFY(ok);
        QCOMPARE(zelNotifier().state().workspace->id, QStringLiteral("ws-acme"));
        QVERIFY(QCoro::waitFor(zelNotifier().auth(QStringLiteral("ws-north"))));
        QCOMPARE(zelNotifier().state().workspace->id, QStringLiteral("ws-north"));
    }

    void restartRestoresWithoutBrowser()
    {
        // The log grows over the whole run, so the proof that no browser opened is an unchanged
        // line count, not an empty log.
        const int opened = browserLog().size();
        startApp();
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/home"),
                                  kFlowMs);
        QCOMPARE(zelNotifier().state().workspace->id, QStringLiteral("ws-north"));
        QCOMPARE(browserLog().size(), opened);
    }

    // The server of the stored session answers 503, or nothing listens on
    // its port: the start screen offers a retry and keeps the session; once
    // the server answers, the retry goes home.
    void unreachableServerOffersRetry_data()
    {
        QTest::addColumn<bool>("closedPort");
        QTest::newRow("server answers 503") << false;
        QTest::newRow("nothing listens on the port") << true;
    }
    void unreachableServerOffersRetry()
    {
        QFETCH(bool, closedPort);
        QString site = m_server->site();
        if (closedPort) {
            // A port that was free a moment ago, on the same host: the
            // stored session and selection move there.
            QTcpServer probe;
            // Listening without a port number lets the system pick a free one. Once the probe is
            // closed, a connection to that port is refused.
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            QUrl closed(site);
            // Only the port changes; scheme and host stay those of the real server.
            closed.setPort(probe.serverPort());
            probe.close();
            site = closed.toString();
            const auto session = QCoro::waitFor(Storage::db().getSessionBySite(m_server->site()));
            QVERIFY(session.has_value());
            // The same token is stored under the closed address as well, so the restore has a
            // session to try there and fails on the connection, not on a missing session.
            QCoro::waitFor(Storage::db().upsertSession(site, session->token, session->date));
            QCoro::waitFor(Storage::selectedWorkspaceSet(QStringLiteral("ws-north"), site));
        } else {
            zeldev::FaultRule rule;
            rule.match = QStringLiteral("auth/me");
            rule.mode = QStringLiteral("status");
            rule.status = 503;
            // One use only: the start's "auth/me" gets the 503, and the one sent by the retry is
            // answered normally.
            rule.times = 1;
            m_server->server().faults().add(rule);
        }
        startApp();
        QTRY_VERIFY_WITH_TIMEOUT(initScreen() && initScreen()->noNetwork(), kFlowMs);
        QCOMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/"));
        // Nothing of the session was removed.
        const auto selected = QCoro::waitFor(Storage::selectedWorkspaceGet());
        QCOMPARE(selected.first, QStringLiteral("ws-north"));
        QCOMPARE(selected.second, site);
        QVERIFY(QCoro::waitFor(Storage::db().getSessionBySite(site)).has_value());
        if (closedPort) {
            // The workspace is back at the server's own address.
            QCoro::waitFor(
                Storage::selectedWorkspaceSet(QStringLiteral("ws-north"), m_server->site()));
            // The copied session is removed once the selection points at the real server again.
            // The retry below then goes there, and no session for the dead port stays behind.
            QCoro::waitFor(Storage::db().deleteSessionBySite(site));
        }
        QPushButton *retry = initScreen()->splash()->button()->button();
        // The same splash button serves for sign-in and retry, so its text is checked before the
        // click.
        QCOMPARE(retry->text(), QStringLiteral("Retry"));
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/home"),
                                  kFlowMs);
    }

    void expiredSessionOffersSignIn()
    {
        // The sessions disappear on the server only; the client still holds its token and learns
        // at the next start that it is no longer accepted.
        m_server->server().store().exec(QStringLiteral("DELETE FROM sessions"));
        startApp();
        QTRY_VERIFY_WITH_TIMEOUT(initScreen() && initScreen()->signInOffered(), kFlowMs);
        // Losing the session also clears the selection, which is why later sign-ins end at
        // "/workspaces" and not at "/home".
        QCOMPARE(QCoro::waitFor(Storage::selectedWorkspaceGet()).first, QString());
        // The events were last cleared in the first test, so the count of one also shows that none
        // of the restores in between was reported as expired.
        QVERIFY(m_events.filter(QStringLiteral("capture session_restore result=expired")).size() ==
                1);
    }

    // A site-icon request and a callback without "tmpsid" come first: both
    // get 404 and the wait goes on to the real callback.
    void foreignRequestsDoNotEndTheWait()
    {
        qputenv("ZEL_TEST_BROWSER_MODE", "probe");
        const auto resetMode = qScopeGuard([] { qunsetenv("ZEL_TEST_BROWSER_MODE"); });
        QVERIFY(clickSignIn());
        // No workspace is selected since the expired session: home sends the
        // user on to the workspace picker.
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/workspaces"),
                                  kFlowMs);
        const QStringList log = browserLog();
        QVERIFY(log.contains(QStringLiteral("GET /favicon.ico 404")));
        // No "tmpsid", then a session without the state and one with a wrong state.
        QCOMPARE(log.count(QStringLiteral("GET / 404")), 3);
        // The browser sends the real callback after its probes, so a final 200 means the listener
        // was still open after three refusals.
        QCOMPARE(log.constLast(), QStringLiteral("GET / 200"));
    }

    void emptyTmpsidEndsTheAttempt()
    {
        qputenv("ZEL_TEST_BROWSER_MODE", "empty_tmpsid");
        const auto resetMode = qScopeGuard([] { qunsetenv("ZEL_TEST_BROWSER_MODE"); });
        // Drops the lines of earlier attempts, so the failure found below belongs to this one.
        m_events.clear();
        // The session is still valid and the start screen with its button is not shown, so the
        // test enters the sign-in by its route.
        Routes::auth.go();
        QTRY_VERIFY_WITH_TIMEOUT(
            m_events.contains(QStringLiteral("capture login_failed stage=no_tmpsid,reason=empty")),
            kFlowMs);
        // Back at the start, which restores the session that is still valid;
        // with no workspace selected, home goes on to the picker.
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/workspaces"),
                                  kFlowMs);
    }

    // The waiting screen's "Cancel" ends the attempt while the browser shows
    // the sign-in page: back at the start, which restores the session that
    // is still valid.
    void cancelLeavesTheWaitingScreen()
    {
        // User 0 switches the automatic sign-in off: the page answers 200 without a redirect, the
        // browser stops there, and the client is left waiting for a callback.
        zeldev::TestClient(*m_server).control(QStringLiteral("/_test/signin/auto"),
                                              zeldev::Json{{"userId", 0}});
        const auto restoreAuto = qScopeGuard([this] {
            zeldev::TestClient(*m_server).control(QStringLiteral("/_test/signin/auto"),
                                                  zeldev::Json{{"userId", 1}});
        });
        m_events.clear();
        Routes::auth.go();
        AuthServerScreen *waiting = nullptr;
        // The assignment inside the condition is repeated on each poll and keeps the screen once
        // it appears; its cancel button is needed below.
        QTRY_VERIFY_WITH_TIMEOUT((waiting = authServerScreen()) != nullptr, kFlowMs);
        // With automatic sign-in on, this page answers 302, so a 200 in the log can only come from
        // this attempt even though the log is never cleared.
        QTRY_VERIFY_WITH_TIMEOUT(browserLog().contains(QStringLiteral("GET /auth/signin 200")),
                                 kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_events.contains(QStringLiteral("capture login_started")),
                                 kFlowMs);
        QPushButton *cancel = waiting->cancelButton()->button();
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        QVERIFY(cancel->isVisible());
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_events.contains(
                QStringLiteral("capture login_failed stage=canceled,reason=PlatformException")),
            kFlowMs);
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/workspaces"),
                                  kFlowMs);
    }

    // A refused exchange of the temporary session leads back to the start;
    // the callback named this server, whose session was set aside for the new
    // one, so the sign-in is offered again.
    void refusedSessionCreateGoesBackToStart()
    {
        zeldev::FaultRule rule;
        rule.match = QStringLiteral("auth/session/create");
        rule.mode = QStringLiteral("rpcError");
        rule.reason = QStringLiteral("badTmpsid");
        rule.message = QStringLiteral("refused");
        // Fails a single exchange, so the sign-in at the end of the test succeeds with no further
        // set-up and leaves a valid session for the next one.
        rule.times = 1;
        m_server->server().faults().add(rule);
        m_events.clear();
        Routes::auth.go();
        QTRY_VERIFY_WITH_TIMEOUT(m_events.contains(QStringLiteral(
                                     "capture login_failed stage=session_create,reason=badTmpsid")),
                                 kFlowMs);
        QVERIFY(clickSignIn());
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/workspaces"),
                                  kFlowMs);
    }

    void signOutPassesTheLogoutPage()
    {
        bool done = false;
        auto task = runLogout(&done);
        QTRY_VERIFY_WITH_TIMEOUT(done, kFlowMs);
        // Logging out does not open the browser by itself; it remembers the server's logout page,
        // and the next sign-in starts there.
        QCOMPARE(Auth::instance().logoutReturnUrl(),
                 m_server->site() + QStringLiteral("/auth/logout"));
        QCOMPARE(QCoro::waitFor(Storage::db().getSessionsAll()).size(), size_t(0));
        QTRY_VERIFY_WITH_TIMEOUT(initScreen() && initScreen()->signInOffered(), kFlowMs);
        const int before = browserLog().size();
        QVERIFY(clickSignIn());
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/workspaces"),
                                  kFlowMs);
        // Keeps just the lines added by this sign-in. value() gives an empty string past the end,
        // so a short log fails a comparison instead of stopping the program.
        const QStringList attempt = browserLog().mid(before);
        // Expected chain: the logout page redirects to the sign-in page, which redirects to the
        // callback. Order matters, since signing in first would be undone by the logout.
        QCOMPARE(attempt.value(0), QStringLiteral("open /auth/logout"));
        QCOMPARE(attempt.value(1), QStringLiteral("GET /auth/logout 302"));
        QCOMPARE(attempt.value(2), QStringLiteral("GET /auth/signin 302"));
        QCOMPARE(attempt.value(3), QStringLiteral("GET / 200"));
        // The remembered address is used up by one sign-in; otherwise each later one would pass
        // through the logout page again.
        QVERIFY(Auth::instance().logoutReturnUrl().isEmpty());
    }

    void domainSwitchesToAnotherServer()
    {
        zeldev::DevServerFixture &second = *m_second;
        // The browser replaces the address it was given by the second server's sign-in page and
        // adds that host and port as "domain". The client has to follow that name and not the
        // server it asked.
        qputenv("ZEL_TEST_BROWSER_MODE", ("switch:" + second.site()).toLocal8Bit());
        // User 2 differs from the first server's user 1, so the id alone tells which server the
        // session came from.
        zeldev::TestClient(second).control(QStringLiteral("/_test/signin/auto"),
                                           zeldev::Json{{"userId", 2}});
        Routes::auth.go();
        QTRY_COMPARE_WITH_TIMEOUT(Config::currentSite().value_or(QString()), second.site(),
                                  kFlowMs);
        // The previous test also ended on the picker: wait for this sign-in's
        // own results, not for the path.
        QTRY_VERIFY_WITH_TIMEOUT(zelNotifier().state().user && zelNotifier().state().user->id == 2,
                                 kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            QCoro::waitFor(Storage::db().getSessionBySite(second.site())).has_value(), kFlowMs);
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/workspaces"),
                                  kFlowMs);
        qunsetenv("ZEL_TEST_BROWSER_MODE");
        m_root.reset();
        ZelRouter::instance().resetForTest();
    }

    // A local server without TLS: the sign-in names it by host and port, and
    // the session stays on plain http at that very address.
    void plainHttpLoopbackSiteKeepsItsScheme()
    {
        zeldev::DevServerFixture &plain = *m_plain;
        QVERIFY(plain.site().startsWith(QLatin1String("http://127.0.0.1:")));
        zeldev::TestClient(plain).control(QStringLiteral("/_test/signin/auto"),
                                          zeldev::Json{{"userId", 3}});
        startApp();
        // Depending on what is stored, the start ends at home, at the picker or on the sign-in
        // offer, and each will do. Waiting for it keeps the start's own restore from running into
        // the connect below.
        QTRY_VERIFY_WITH_TIMEOUT(settled(), kFlowMs);
        bool done = false;
        bool signedIn = false;
        auto task = runConnect(QUrl(plain.site()), &done, &signedIn);
        QTRY_VERIFY_WITH_TIMEOUT(done, kFlowMs);
        QVERIFY(signedIn);
        QCOMPARE(Config::currentSite().value_or(QString()), plain.site());
        QVERIFY(zelNotifier().state().user.has_value());
        QCOMPARE(zelNotifier().state().user->id, 3);
        const auto session = QCoro::waitFor(Storage::db().getSessionBySite(plain.site()));
        QVERIFY(session.has_value());
        QCOMPARE(Config::sessionToken().value_or(QString()), session->token);
        const QUrlQuery returnQuery(lastReturnAddress(plain));
        QCOMPARE(returnQuery.queryItemValue(QStringLiteral("domain"), QUrl::FullyDecoded),
                 plain.site().mid(int(qstrlen("http://"))));
        QCOMPARE(returnQuery.queryItemValue(QStringLiteral("state")).size(), 43);
    }

    // With an analytics key and the dev server as its host, the client's
    // batches reach the sink whole: the start and the sign-in, with their
    // super-properties, and nothing secret.
    void analyticsReachTheDevServerSink()
    {
        zeldev::TestClient control(*m_server);
        control.control(QStringLiteral("/_test/reset"));
        // Set after the reset, so that the reset cannot undo it.
        control.control(QStringLiteral("/_test/signin/auto"), zeldev::Json{{"userId", 1}});
        const QByteArray key = "zel-test-project-key";
        qputenv("ZEL_ANALYTICS_KEY", key);
        qputenv("ZEL_ANALYTICS_HOST", (m_server->site() + QStringLiteral("/analytics")).toUtf8());
        const auto restore = qScopeGuard([] {
            qunsetenv("ZEL_ANALYTICS_KEY");
            qunsetenv("ZEL_ANALYTICS_HOST");
        });
        // The client is chosen anew with the key and host now in the environment. The cast below
        // shows that a CaptureClient has taken the place of the fake, so m_events is no longer
        // filled from here on.
        ZelAnalytics::instance().resetForTest();
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
        auto *capture = dynamic_cast<CaptureClient *>(ZelAnalytics::instance().client());
        QVERIFY(capture);

        bool done = false;
        bool signedIn = false;
        auto task = runConnect(QUrl(m_server->site()), &done, &signedIn);
        QTRY_VERIFY_WITH_TIMEOUT(done, kFlowMs);
        QVERIFY(signedIn);
        QCOMPARE(Config::currentSite().value_or(QString()), m_server->site());

        // Everything queued goes out now rather than at the next interval.
        zeldev::Json batches;
        QHash<QString, zeldev::Json> events;
        // The "login" event may be queued after the connect has returned, so each poll flushes
        // again, fetches the full list and rebuilds the map from scratch. Events are keyed by
        // name; of several with the same name the last one stays.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                capture->flush();
                batches = control.send("GET", QStringLiteral("/_test/analytics")).json["list"];
                events.clear();
                for (const zeldev::Json &batch : batches) {
                    // Skipped here so that the polling can go on; the loop after it fails the test
                    // on such a batch and prints it.
                    if (!batch["body"].is_object())
                        continue;
                    for (const zeldev::Json &event :
                         batch["body"].value("batch", zeldev::Json::array()))
                        events.insert(QString::fromStdString(event.value("event", "")), event);
                }
                return events.contains(QStringLiteral("login"));
            }(),
            kFlowMs);
        for (const zeldev::Json &batch : batches) {
            QCOMPARE(QString::fromStdString(batch.value("path", std::string())),
                     QStringLiteral("/analytics/batch/"));
            QVERIFY2(batch["body"].is_object(), batch.dump().c_str());
            QCOMPARE(batch["body"].value("api_key", ""), key.toStdString());
        }
        for (const char *name : {"app_opened", "login_started", "login"}) {
            QVERIFY2(events.contains(QLatin1String(name)), name);
            const zeldev::Json event = events.value(QLatin1String(name));
            const zeldev::Json properties = event.value("properties", zeldev::Json::object());
            QCOMPARE(properties.value("product", ""), "zelvaro");
            QCOMPARE(properties.value("ui_version", ""), "kit_2026");
            QVERIFY(!properties.value("surface", "").empty());
            QCOMPARE(properties.value("$lib", ""), "zelvaro-desktop");
        }
        const zeldev::Json login = events.value(QStringLiteral("login"));
        QCOMPARE(login.value("properties", zeldev::Json::object()).value("method", ""), "token");

        // The batches are searched as one text, so a secret is found under whatever key or nesting
        // it was sent.
        const QString sent = QString::fromStdString(batches.dump());
        const QString token = Config::sessionToken().value_or(QString());
        // contains() finds an empty string in any text, so a missing token is caught here with its
        // own message instead of looking like a leak.
        QVERIFY(!token.isEmpty());
        QVERIFY(!sent.contains(token));
        const QString state =
            QUrlQuery(lastReturnAddress(*m_server)).queryItemValue(QStringLiteral("state"));
        QVERIFY(!state.isEmpty());
        QVERIFY(!sent.contains(state));
        QVERIFY(!sent.contains(QLatin1String("tmpsid"), Qt::CaseInsensitive));
        QVERIFY(!sent.contains(QLatin1String("Bearer"), Qt::CaseInsensitive));
    }

private:
    // A fresh start of the client: its root view over an empty navigation.
    void startApp()
    {
        // The view goes before the navigation and the state it shows are reset. Site and token are
        // cleared in memory only; the stored sessions and selection remain, as they would after a
        // real restart.
        m_root.reset();
        ZelRouter::instance().resetForTest();
        zelNotifier().resetForTest();
        Config::setCurrentSite(std::nullopt);
        Config::setSessionToken(std::nullopt);
        m_root = std::make_unique<ZelRootView>();
        m_root->resize(800, 600);
        m_root->show();
    }

    static AuthServerScreen *authServerScreen()
    {
        auto *gate = qobject_cast<UpdateGate *>(ZelRouter::instance().currentPage());
        return gate ? qobject_cast<AuthServerScreen *>(gate->page()) : nullptr;
    }

    // The start has come to rest: signed in, or offering the sign-in.
    static bool settled()
    {
        const QString path = ZelRouter::instance().screenPath();
        return path == QLatin1String("/home") || path == QLatin1String("/workspaces") ||
               (initScreen() && initScreen()->signInOffered());
    }

    // Waits for the offer, then clicks. It reports problems by its result because the QVERIFY
    // macros return without a value; callers wrap the call in QVERIFY.
    bool clickSignIn()
    {
        if (!QTest::qWaitFor([] { return initScreen() && initScreen()->signInOffered(); }, kFlowMs))
            return false;
        QPushButton *button = initScreen()->splash()->button()->button();
        if (button->text() != QLatin1String("Login"))
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

    // Reads the file afresh on each call, since another process appends to it. The lines of the
    // whole run are returned, oldest first.
    QStringList browserLog() const
    {
        QFile f(m_browserLog);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Members are destroyed in reverse order, so the directory with the certificates and the
    // browser log outlives the servers, the engine and the view.
    QTemporaryDir m_dir;
    QString m_browserLog;
    QStringList m_events;
    std::unique_ptr<zeldev::DevServerFixture> m_server;
    std::unique_ptr<zeldev::DevServerFixture> m_second;
    std::unique_ptr<zeldev::DevServerFixture> m_plain;
    std::unique_ptr<engine::Engine> m_engine;
    std::unique_ptr<ZelRootView> m_root;
};

// The class is declared in a source file, so its moc output has to be included after it, as the
// next line does.
QTEST_MAIN(TstE2eSignIn)
#include "tst_e2e_signin.moc"
