// The settings area of the client as the program composes it, against the
// dev server: the what's-new sheet on the first home screen, the settings
// switches, a call-problem report, sign-out, and account deletion through its
// two confirmation screens. The client is started by its own entry inside the
// runner's window; the test only clicks and reads what the user would.
#include "client_start.h"
#include "client_views.h"
#include "dev_server_fixture.h"
#include "engine_window.h"
#include "in_process_client.h"

#include "api/config.h"
#include "core/global_provider.h"
#include "core/routing/zel_router.h"
#include "core/storage/app_database.h"
#include "core/storage/storage.h"
#include "kit_list_row.h"
#include "kit_toast.h"
#include "providers/settings_notifier.h"
#include "providers/zel.h"
#include "screens/auth/auth_splash.h"
#include "screens/home/home_screen.h"
#include "screens/settings/settings_account_screen.h"
#include "screens/settings/settings_body.h"
#include "screens/settings/settings_screen.h"
#include "screens/settings/whats_new_view.h"
#include "screens/workspaces/streams_dialog.h"
#include "widgets/ui/loader_service.h"
#include "zel_modal_sheet.h"
#include "zel_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace zel;
using zeldev::Json;
using zeltest::homeScreen;
using zeltest::onTop;
using zeltest::tapRow;
using zeltest::whatsNewOver;

namespace {

constexpr int kStartMs = 90000; // a sanitized build starts slowly
constexpr int kFlowMs = 30000;
const QString kWorkspace = QStringLiteral("ws-acme");

} // namespace

class TestClientSettings : public QObject
{
    Q_OBJECT

    std::unique_ptr<zeldev::DevServerFixture> m_server;
    std::unique_ptr<zeldev::TestClient> m_user;
    QTemporaryDir m_home;
    std::unique_ptr<EngineWindow> m_window;

    int recorded(const QString &method)
    {
        int n = 0;
        for (const auto &r : m_server->server().faults().recorded())
            n += r.method == method ? 1 : 0;
        return n;
    }

    // The message shown over the client's window: the kit's toast, or the
    // plain stand-in when no presenter is installed.
    static QString toastText()
    {
        for (QWidget *w : QApplication::allWidgets()) {
            if (auto *toast = qobject_cast<KitToast *>(w); toast && toast->isVisible())
                return toast->message();
            if (auto *label = qobject_cast<QLabel *>(w);
                label && label->objectName() == QLatin1String("AppToast") && label->isVisible())
                return label->text();
        }
        return {};
    }

    bool signInSplashShown()
    {
        auto *splash = onTop<AuthSplash>();
        return ZelRouter::instance().screenPath() == QLatin1String("/") && splash &&
               splash->isVisible();
    }

    bool signInOffered()
    {
        auto *splash = onTop<AuthSplash>();
        auto *button = splash ? splash->findChild<AuthSignInButton *>() : nullptr;
        return signInSplashShown() && button && button->isVisible();
    }

    // The home screen in the route stack under the page on top.
    static HomeScreen *homeScreenBelow()
    {
        for (QWidget *w : QApplication::allWidgets())
            if (auto *home = qobject_cast<HomeScreen *>(w))
                return home;
        return nullptr;
    }

    // Leaves a fresh session of the user in the profile, as the browser
    // sign-in does, and starts again from "/".
    void signInAgain(qint64 userId)
    {
        const QString sid = m_user->signIn(userId);
        QVERIFY(!sid.isEmpty());
        QCoro::waitFor(Storage::db().upsertSession(m_server->site(), sid,
                                                   QDateTime::currentMSecsSinceEpoch()));
        QCoro::waitFor(Storage::selectedWorkspaceSet(kWorkspace, m_server->site()));
        ZelRouter::instance().go(QStringLiteral("/"));
        QTRY_VERIFY_WITH_TIMEOUT(homeScreen() && homeScreen()->firstFrameSequenceDone(), kStartMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString started =
            zeltest::startClient(m_server, m_user, m_home, m_window, 1, kWorkspace);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QVERIFY2(zeltest::waitForRealtime(kStartMs), "the realtime socket did not connect");
        QTRY_VERIFY_WITH_TIMEOUT(homeScreen(), kStartMs);
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_user.reset();
        m_server.reset();
    }

    // The first home screen of this version offers the release note once.
    void whatsNewShowsOnceOnTheFirstHome()
    {
        QTRY_VERIFY_WITH_TIMEOUT(whatsNewOver(m_window.get()), kStartMs);
        WhatsNewView *view = whatsNewOver(m_window.get());
        QCOMPARE(view->currentPage(), 0);
        for (int page = 1; page < 5; ++page) {
            QTest::mouseClick(view->mainButton(), Qt::LeftButton);
            QTRY_COMPARE(view->currentPage(), page);
        }
        QCOMPARE(view->mainButton()->text(), QStringLiteral("Done"));
        QTest::mouseClick(view->mainButton(), Qt::LeftButton);
        QTRY_VERIFY(!whatsNewOver(m_window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(homeScreen()->firstFrameSequenceDone(), kFlowMs);
        QCOMPARE(Storage::settings().value(QStringLiteral("whats_new_seen_version")).toString(),
                 QStringLiteral("1.0.49"));
        // The review prompt was not asked in the same start: no record yet.
        QVERIFY(!Storage::settings().contains(QStringLiteral("review_first_seen_ms")));
    }

    // A page whose build throws (a user location whose "userId" is no
    // number) is dropped: the user stays on the home screen, and the next
    // navigation shows its page.
    void aPageThatFailsToBuildLeavesTheUserWhereTheyWere()
    {
        ZelRouter &router = ZelRouter::instance();
        QCOMPARE(router.screenPath(), QStringLiteral("/home"));
        const qsizetype depth = router.stack().size();
        router.push(QStringLiteral("/user?userId=x"));
        QCOMPARE(router.screenPath(), QStringLiteral("/home"));
        QCOMPARE(router.stack().size(), depth);
        QVERIFY(homeScreen() && homeScreen()->isVisible());
        router.push(QStringLiteral("/settings"));
        QTRY_VERIFY(onTop<SettingsScreen>() && onTop<SettingsScreen>()->isVisible());
        router.pop();
        QTRY_VERIFY(homeScreen() && homeScreen()->isVisible());
    }

    // From the home screen: the theme switch, the language, the release note
    // again, and a call-problem report.
    void settingsSwitchesAndReport()
    {
        ZelRouter::instance().push(QStringLiteral("/settings"));
        QTRY_VERIFY(onTop<SettingsScreen>());
        auto body = [] { return onTop<SettingsScreen>()->body(); };
        QTRY_COMPARE(body()->row(QStringLiteral("workspace"))->valueLabel()
                         ? body()->row(QStringLiteral("workspace"))->valueLabel()->text()
                         : QString(),
                     QStringLiteral("2 workspaces"));
        QCOMPARE(body()->row(QStringLiteral("workspace"))->titleLabel()->text(),
                 QStringLiteral("Acme Studio"));

        Settings &settings = GlobalProvider::instance().read<Settings>();
        QTest::mouseClick(body()->darkSwitch(), Qt::LeftButton);
        QTRY_COMPARE(settings.state().brightness, ZelBrightness::dark);
        QTRY_VERIFY(body()->darkSwitch()->isChecked());

        tapRow(body()->row(QStringLiteral("language")));
        QTRY_COMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/settings/language"));
        KitListRow *german = m_window->findChild<KitListRow *>(QStringLiteral("language_de"));
        QVERIFY(german);
        tapRow(german);
        QTRY_COMPARE(onTop<ZelPage>()->titleLabel()->text(), QStringLiteral("Sprache auswählen"));
        tapRow(m_window->findChild<KitListRow *>(QStringLiteral("language_system")));
        QTRY_VERIFY(settings.state().followSystem);
        ZelRouter::instance().pop();
        QTRY_VERIFY(onTop<SettingsScreen>());

        // The note again from the settings, even though it was seen.
        tapRow(body()->row(QStringLiteral("whats_new")));
        QTRY_VERIFY(whatsNewOver(m_window.get()));
        QTest::mouseClick(whatsNewOver(m_window.get())->skipButton(), Qt::LeftButton);
        QTRY_VERIFY(!whatsNewOver(m_window.get()));

        tapRow(body()->row(QStringLiteral("report_call_problem")));
        QTRY_COMPARE(toastText(), QStringLiteral("Diagnostic report sent"));
        QTRY_VERIFY(Storage::settings().contains(QStringLiteral("review_last_issue_ms")));

        QTest::mouseClick(body()->darkSwitch(), Qt::LeftButton);
        QTRY_COMPARE(settings.state().brightness, ZelBrightness::light);
    }

    // Sign-out asks first; confirmed, the server session ends and the
    // sign-in splash shows.
    void signOutEndsOnTheSplash()
    {
        QVERIFY(onTop<SettingsScreen>());
        // The window narrows under the settings: the home screen below keeps
        // its wide layout until it shows again, which it must not do for a
        // signed-out user.
        QPointer<HomeScreen> home = homeScreenBelow();
        QVERIFY(home);
        QSignalSpy rebuilt(home.data(), &HomeScreen::rebuilt);
        m_window->resize(700, 720);
        QTRY_COMPARE(onTop<SettingsScreen>()->width(), 700);
        // The question is the kit's dialog over the window; Escape, as the
        // keyboard delivers it, answers "no" and changes nothing.
        tapRow(onTop<SettingsScreen>()->body()->row(QStringLiteral("logout")));
        QPointer<QWidget> box;
        QTRY_VERIFY((box = m_window->findChild<QWidget *>(QStringLiteral("logoutConfirmDialog"))));
        QPointer<ZelModalSheet> sheet = ZelModalSheet::of(box);
        QVERIFY(sheet);
        QCOMPARE(ZelModalSheet::openSheets(m_window.get()).size(), 1);
        QVERIFY(sheet->panel()->geometry().center().y() < m_window->height() * 2 / 3);
        QVERIFY(m_window->grab().save(
            QDir::temp().filePath(QStringLiteral("zel_client_logout_box.png"))));
        QTest::keyClick(m_window->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!sheet);
        QTest::qWait(100);
        QVERIFY(onTop<SettingsScreen>());
        QCOMPARE(recorded(QStringLiteral("auth/logout")), 0);
        QVERIFY(Config::sessionToken().value_or(QString()).size());
        // Asked again and confirmed.
        tapRow(onTop<SettingsScreen>()->body()->row(QStringLiteral("logout")));
        QTRY_VERIFY((box = m_window->findChild<QWidget *>(QStringLiteral("logoutConfirmDialog"))));
        QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("logoutConfirm")),
                          Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(recorded(QStringLiteral("auth/logout")), 1, kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(signInSplashShown(), kFlowMs);
        QVERIFY(!Config::sessionToken().value_or(QString()).size());
        // The splash offers the sign-in a second later: whatever the old
        // screens would send has gone out by then.
        QTRY_VERIFY_WITH_TIMEOUT(signInOffered(), kFlowMs);
        QTRY_VERIFY(!home);
        // Nothing of the signed-out session reached the server after its end:
        // the sign-in splash asks for nothing until the user signs in.
        QStringList after;
        bool ended = false;
        for (const auto &r : m_server->server().faults().recorded()) {
            if (ended)
                after << r.method;
            ended = ended || r.method == QLatin1String("auth/logout");
        }
        QVERIFY(ended);
        QVERIFY2(after.isEmpty(), qPrintable(after.join(QLatin1Char(' '))));
        // Nor was the home screen built again on its way out.
        QCOMPARE(rebuilt.count(), 0);
        m_window->resize(1280, 720);
    }

    // Deleting the account: the acknowledgement, a refused confirmation, then
    // the accepted one under the loader, the result screen, and the start.
    void accountDeletion()
    {
        signInAgain(2);
        ZelRouter::instance().push(QStringLiteral("/settings"));
        QTRY_VERIFY(onTop<SettingsScreen>());
        tapRow(onTop<SettingsScreen>()->body()->row(QStringLiteral("account")));
        QTRY_VERIFY(onTop<SettingsAccountScreen>());
        AccountBody *account = onTop<SettingsAccountScreen>()->body();
        QCOMPARE(account->nameValue()->text(), QStringLiteral("Bruno Keller"));
        QVERIFY(!account->loginValue()->text().isEmpty());

        tapRow(account->deleteRow());
        QTRY_VERIFY_WITH_TIMEOUT(onTop<SettingsAccountDeleteConfirmScreen>(), kFlowMs);
        QCOMPARE(recorded(QStringLiteral("auth/account/delete")), 1);
        auto *confirm = onTop<SettingsAccountDeleteConfirmScreen>();
        QVERIFY(!confirm->deleteButton()->isEnabled());
        // The token travels in the route's query only.
        QVERIFY(
            !ZelRouter::instance().currentQuery().value(QStringLiteral("confirmToken")).isEmpty());
        QCOMPARE(ZelRouter::instance().screenPath(),
                 QStringLiteral("/settings/account/delete_confirm"));
        for (int i = 0; i < 2; ++i)
            QTest::mouseClick(confirm->acknowledgeLine(), Qt::LeftButton, {},
                              QPoint(confirm->acknowledgeLine()->width() - 10, 10));
        QVERIFY(!confirm->acknowledged());
        QVERIFY(!confirm->deleteButton()->isEnabled());
        QTest::mouseClick(confirm->checkBox(), Qt::LeftButton);
        QVERIFY(confirm->acknowledged());
        QVERIFY(confirm->deleteButton()->isEnabled());

        // Refused once: the screen stays and nobody is signed out.
        const auto refused = m_user->control(QStringLiteral("/_test/faults"),
                                             Json{{"match", "auth/account/delete/confirm"},
                                                  {"mode", "rpcError"},
                                                  {"reason", "internalError"},
                                                  {"message", "refused for the test"},
                                                  {"times", 1}});
        QCOMPARE(refused.status, 200);
        QSignalSpy finished(confirm, &SettingsAccountDeleteConfirmScreen::confirmFinished);
        QTest::mouseClick(confirm->deleteButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kFlowMs);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QTRY_VERIFY(!LoaderService::isShown());
        QVERIFY(onTop<SettingsAccountDeleteConfirmScreen>() == confirm);
        QVERIFY(zelNotifier().state().user);
        QVERIFY(!Config::sessionToken().value_or(QString()).isEmpty());

        // Accepted: at least a second under the loader, then the result.
        QElapsedTimer held;
        held.start();
        QTest::mouseClick(confirm->deleteButton(), Qt::LeftButton);
        QTRY_VERIFY(LoaderService::isShown());
        QTRY_VERIFY_WITH_TIMEOUT(onTop<SettingsAccountDeleteResultScreen>(), kFlowMs);
        QVERIFY(held.elapsed() >= 1000);
        QCOMPARE(recorded(QStringLiteral("auth/account/delete/confirm")), 2);
        QCOMPARE(recorded(QStringLiteral("auth/logout")), 1); // the earlier sign-out only
        QTRY_VERIFY(!LoaderService::isShown());
        QVERIFY(QCoro::waitFor(Storage::db().getSessionsAll()).empty());
        QVERIFY(QCoro::waitFor(Storage::db().getWorkspacesAll()).empty());
        // The server ended the account's sessions.
        QCOMPARE(zeldev::errorReason(m_user->rpc(QStringLiteral("auth/me"))),
                 QStringLiteral("notAuthorized"));

        // The back action leads to the start too, never to the account.
        auto *result = onTop<SettingsAccountDeleteResultScreen>();
        QToolButton *back = result->findChild<ZelPage *>()->leadingButton();
        QVERIFY(back);
        QTest::mouseClick(back, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(signInSplashShown(), kFlowMs);
    }
};

int main(int argc, char *argv[])
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    QApplication app(argc, argv);
    TestClientSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_client_settings.moc"
