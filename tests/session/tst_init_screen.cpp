/*
 * Runs the start-up screen inside a real root view and checks what it offers when the stored
 * session cannot be read and when there is none. Each case reaches the screen through the router's
 * current page and moves a manual clock instead of waiting for the sign-in delay. initTestCase has
 * to come first, since it points the storage at a temporary home and installs the analytics client
 * and the clock. The router, the storage and the recorded events are shared by the cases, so what
 * one leaves there the next one finds.
 */
#include "../zelvaro_sdk/analytics/fake_analytics_client.h"

#include "Zelvaro/app_routes.h"
#include "Zelvaro/zel_root_view.h"
#include "api/config.h"
#include "core/analytics/zel_analytics.h"
#include "core/global_provider.h"
#include "core/storage/storage.h"
#include "core/zelvaro_sdk.h"
#include "providers/settings_notifier.h"
#include "providers/zel.h"
#include "screens/auth/auth_splash.h"
#include "screens/init/init_screen.h"
#include "zel_localization_scope.h"

#include "app_localizations.h"
#include "core/storage/app_database.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;

class TstInitScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Preferences and the local database of this process alone: one case
        // makes the database unusable.
        QVERIFY(m_home.isValid());
        // The environment changes before the first use of Storage here, so that the paths worked
        // out from it lie inside m_home.
        qputenv("HOME", m_home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral(".config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral(".local/share")).toLocal8Bit());
        ZelvaroSdk::instance().setAppSettingsForTest(
            AppSettings{QStringLiteral("https://server.test"), QStringLiteral("Zelvaro")});
        // The client writes through this pointer, so an event becomes a text in m_events, such as
        // "capture session_restore result=noSession".
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_events));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
        // With this clock the sign-in delay passes only when a case advances it.
        InitScreen::setClock(&m_clock);
    }

    // Reading the stored session fails (the local database cannot be opened:
    // a folder holds its place): the screen offers a retry instead of a
    // spinner that never ends, and asks no server. A retry once the database
    // opens goes on to the sign-in.
    void restoreErrorOffersRetry()
    {
        ZelRouter::instance().resetForTest();
        const QString database = Storage::db().path();
        // A directory now has the name of the database file, and a directory cannot be opened as a
        // database.
        QVERIFY(QDir().mkpath(database));
        // Names a workspace and its server, so that the restore has a stored session to look for.
        QCoro::waitFor(Storage::selectedWorkspaceSet(QStringLiteral("ws-1"),
                                                     QStringLiteral("https://server.test")));
        m_events.clear();
        auto root = std::make_unique<ZelRootView>();
        root->resize(420, 640);
        root->show();
        auto *gate = qobject_cast<UpdateGate *>(ZelRouter::instance().currentPage());
        QVERIFY(gate);
        // The router's page is the gate and the start-up screen is the page inside it. A cast to
        // the wrong type gives null, which the check catches before the pointer is used.
        auto *screen = qobject_cast<InitScreen *>(gate->page());
        QVERIFY(screen);
        QTRY_VERIFY(screen->noNetwork());
        const AppLocalizations &l10n = ZelL10nContext::l10n(screen);
        AuthSplash *splash = screen->splash();
        QVERIFY(!splash->progress());
        QCOMPARE(splash->messageText(), l10n.authNoNetwork());
        QPushButton *retry = splash->button()->button();
        QCOMPARE(retry->text(), l10n.commonRetry());
        QTRY_VERIFY(retry->isVisible());
        QVERIFY(!screen->signInOffered());
        QCOMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/"));
        // A failed read does not count as a finished restore, so no such event may appear,
        // whatever its result.
        for (const QString &event : std::as_const(m_events))
            QVERIFY2(!event.startsWith(QStringLiteral("capture session_restore")),
                     qPrintable(event));

        // The folder has to be gone before the click, or the retry would meet the same failure.
        QVERIFY(QDir(database).removeRecursively());
        QTest::mouseClick(retry, Qt::LeftButton);
        // Checked without polling: the click itself takes the failure state away.
        QVERIFY(!screen->noNetwork());
        // The delay has to be armed before the clock moves. Time advanced earlier would not count
        // towards it, and the button would never come.
        QTRY_VERIFY(m_clock.pendingTimers() == 1);
        m_clock.advance(InitScreen::kSignInDelayMs);
        QTRY_VERIFY(screen->signInOffered());
        QVERIFY(m_events.contains(QStringLiteral("capture session_restore result=noSession")));
        ZelRouter::instance().resetForTest();
    }

    // No stored session: the progress indicator for 1 s more, then the
    // sign-in button, which leads to the desktop sign-in; nothing was asked
    // of a server.
    void firstStartOffersSignIn()
    {
        // One setting that the start has to remove and one that it has to keep; the kept theme is
        // read back as dark below.
        Storage::settings().setValue(QLatin1String(Storage::kCallTitle), "call");
        Storage::settings().setValue(QLatin1String(Storage::kTheme), "dark");
        Config::setSessionToken(std::nullopt);
        auto root = std::make_unique<ZelRootView>();
        root->resize(420, 640);
        root->show();
        auto *gate = qobject_cast<UpdateGate *>(ZelRouter::instance().currentPage());
        auto *screen = qobject_cast<InitScreen *>(gate->page());
        QVERIFY(screen);
        QVERIFY(screen->splash()->progress());
        QCOMPARE(screen->splash()->progress()->accessibleName(), QStringLiteral("Loading"));
        QTRY_VERIFY(m_clock.pendingTimers() == 1);
        QVERIFY(!Storage::settings().contains(QLatin1String(Storage::kCallTitle)));
        QVERIFY(Storage::settings().contains(QLatin1String(Storage::kTheme)));
        QVERIFY(!screen->signInOffered());
        m_clock.advance(InitScreen::kSignInDelayMs);
        QTRY_VERIFY(screen->signInOffered());
        QVERIFY(m_events.contains(QStringLiteral("capture session_restore result=noSession")));
        AuthSplash *splash = screen->splash();
        QCOMPARE(splash->messageText(),
                 QStringLiteral("Events, chats and meetings of your team in one place"));
        QPushButton *button = splash->button()->button();
        QCOMPARE(button->text(), QStringLiteral("Login"));
        QTRY_VERIFY(button->isVisible() && button->height() >= 48);
        QTRY_COMPARE(GlobalProvider::instance().read<Settings>().state().brightness,
                     ZelBrightness::dark);
        QVERIFY(splash->isVisible());
        // Saved outside m_home, so the picture is still there after the temporary home is deleted.
        const QString shot = QDir::temp().filePath(QStringLiteral("init_screen_signin.png"));
        QVERIFY(root->grab().save(shot));
        // Hidden, the sign-in screen is built but does not start its browser sign-in.
        root->hide();
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/auth_server"));
        ZelRouter::instance().resetForTest();
    }

private:
    // Deletes its folder when destroyed, and the settings and database in it go too.
    QTemporaryDir m_home;
    ManualClock m_clock;
    QStringList m_events;
};

QTEST_MAIN(TstInitScreen)
#include "tst_init_screen.moc"
